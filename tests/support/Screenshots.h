// Screenshot comparisons of the window tests. A window is compared with its
// stored picture only once nothing can change it any more: text carets are
// steady, the mouse rests outside every window so that nothing looks
// hovered, and every posted and window-system event has been delivered. On a
// loaded machine a caret blink or a late event would otherwise change a few
// pixels at random.
//
// With VANTARIS_UPDATE_SCREENSHOTS set, the picture is stored first. With
// VANTARIS_SCREENSHOT_TESTS naming a file, every comparison adds a line
// "<program>\t<test filter>\t<Suite.Test>" to it: scripts/stress_screenshots.sh
// learns so which tests compare pictures and in which process they ran.
#pragma once
#include <gtest/gtest.h>

#include "ui/qt/DialogWindow.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace screenshot_test {

// Text carets that never blink: the caret stays shown wherever it is. Set
// once by each suite's application, so that every test runs under it.
inline void SteadyCarets()
{
    if (QApplication::cursorFlashTime() != 0) QApplication::setCursorFlashTime(0);
}

// Brings every window into the state it keeps while nothing happens.
inline void Settle()
{
    SteadyCarets();
    // Far outside every window: no window shown later is entered.
    const QPoint away(-30000, -30000);
    if (QCursor::pos() != away) QCursor::setPos(away);
    // A window shown where an earlier test left the cursor gives the control
    // there the hover look, and moving the cursor sends no event on this
    // platform: the window is told that the mouse left it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->underMouse() || top->windowHandle() == nullptr) continue;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(top->windowHandle(), &leave);
    }
    // Delivered events may post more (layouts, updates, activations).
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

inline void NoteComparingTest()
{
    const char* list = std::getenv("VANTARIS_SCREENSHOT_TESTS");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (list == nullptr || *list == '\0' || test == nullptr) return;
    char program[PATH_MAX] = {};
    if (readlink("/proc/self/exe", program, sizeof program - 1) <= 0) return;
    const std::string line = std::string(program) + '\t' + std::string(GTEST_FLAG_GET(filter)) + '\t' +
                             test->test_suite_name() + '.' + test->name() + '\n';
    // One write to a file opened for appending: lines of copies running at
    // the same time do not mix.
    const int file = open(list, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) return;
    [[maybe_unused]] const ssize_t written = write(file, line.data(), line.size());
    close(file);
}

// The number of pixels in which two pictures of one size differ.
inline int CountDifferingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// The number of pixels in which the settled window differs from the picture
// stored at storedPath; -1 when that is missing or of another size.
inline int DifferingPixels(QWidget* window, const std::string& storedPath)
{
    if (window == nullptr) return -1;
    Settle();
    NoteComparingTest();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = QString::fromStdString(storedPath);
    if (std::getenv("VANTARIS_UPDATE_SCREENSHOTS") != nullptr) shot.save(path);
    const QImage stored = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (stored.isNull() || stored.size() != shot.size()) return -1;
    return CountDifferingPixels(shot, stored);
}

// What a window shows when every dialog window in it paints itself whole
// anew: the picture a window that draws all it shows in its paint must have
// on the screen. The windows' images are put back afterwards, so what was
// drawn outside a paint stays on the screen as before.
inline QImage FullRepaint(QWidget* window)
{
    // The dialog window has no meta-object of its own: findChildren cannot
    // tell it from other widgets.
    std::vector<DialogWindow*> dialogs;
    if (auto* own = dynamic_cast<DialogWindow*>(window)) dialogs.push_back(own);
    for (QWidget* child : window->findChildren<QWidget*>())
        if (auto* dialog = dynamic_cast<DialogWindow*>(child)) dialogs.push_back(dialog);
    std::vector<QImage> kept;
    for (DialogWindow* dialog : dialogs) {
        kept.push_back(dialog->Backing());
        dialog->Invalidate();
    }
    const QImage painted = window->grab().toImage();
    for (size_t i = 0; i < dialogs.size(); ++i) dialogs[i]->Backing() = kept[i];
    return painted;
}

// The screen's copy of a settled window (the offscreen platform keeps one
// per window), a null image when it cannot be read.
inline QImage OnScreen(QWidget* window)
{
    if (window == nullptr) return {};
    Settle();
    NoteComparingTest();
    QWidget* top = window->window();
    if (top->screen() == nullptr) return {};
    const QPoint origin = window->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), origin.x(), origin.y(), window->width(), window->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The number of pixels in which what the screen holds of a settled window
// differs from a full repaint of it. A window whose change never reached the
// screen keeps showing its old picture there; a paint that leaves behind what
// it no longer draws shows it there too. No update() is asked for first;
// only what the program itself asked to be painted counts. -1 when the
// screen cannot be read.
inline int PixelsOnScreenNotRepainted(QWidget* window)
{
    const QImage screen = OnScreen(window);
    if (screen.isNull()) return -1;
    const QImage painted = FullRepaint(window).convertToFormat(QImage::Format_RGB32);
    if (screen.size() != painted.size()) return -1;
    return CountDifferingPixels(screen, painted);
}

} // namespace screenshot_test
