// Counts the paint events that windows receive while the program is left
// alone: a window whose painting asks for the next paint is painted on every
// round of the event loop and burns a core, one that only paints shows a
// handful of paints at most.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class IdlePaintCounter : public QObject {
public:
    // A text field's blinking caret is a paint the user asked for: it is
    // stilled while the counter stands.
    IdlePaintCounter() : flashTime_(QGuiApplication::styleHints()->cursorFlashTime())
    {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        qApp->installEventFilter(this);
    }
    ~IdlePaintCounter() override
    {
        qApp->removeEventFilter(this);
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    }

    // Runs the event loop for the time given and answers the paints that
    // reached each window (the window itself or a widget in it).
    std::map<QWidget*, int> IdleFor(int milliseconds)
    {
        counts_.clear();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        std::map<QWidget*, int> counts;
        for (const auto& [window, paints] : counts_)
            if (window != nullptr) counts[window.data()] = paints;
        return counts;
    }

    // Lets what opening, showing and the first paints queued run out.
    static void Settle()
    {
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }

    // The most paints an idle window may take in the counted time: the
    // first paint of a window shown late or a timer's redraw.
    static constexpr int kHandful = 5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            for (auto& [known, paints] : counts_)
                if (known == window) {
                    ++paints;
                    return false;
                }
            counts_.emplace_back(window, 1);
        }
        return false;
    }

private:
    int flashTime_;
    std::vector<std::pair<QPointer<QWidget>, int>> counts_;
};
