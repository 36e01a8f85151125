// The separation dialogs' tests: a platform whose clock, mouse and modifier
// keys the test sets, a modal run answered by a function per dialog number,
// a person who answers the real modal runs on the screen, records that free
// themselves, and the FOGRA39 characterisation.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Separation/SepSettings.h"
#include "filters/Separation/GradationDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiStartup.h"
#include "ui/qt/QtPlatformServices.h"
#include "ui/qt/WindowRegistry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace separation_test {

class TestPlatform : public QtPlatformServices {
public:
    TestPlatform() { PlatformInstall(this); }
    ~TestPlatform() override { PlatformInstall(nullptr); }
    uint64_t TickCount() override { return now; }
    bool IsKeyDown(int code) override { return keys.count(code) != 0; }
    void CursorPosition(int32_t* x, int32_t* y) override
    {
        *x = cursorX;
        *y = cursorY;
    }
    uint64_t now = 1000;
    std::set<int> keys;
    int32_t cursorX = 0, cursorY = 0;
};

// What each modal dialog does once it is up, by dialog number; its answer
// ends the run.
inline std::map<int16_t, std::function<int32_t(TDialog*)>>& ModalScripts()
{
    static std::map<int16_t, std::function<int32_t(TDialog*)>> scripts;
    return scripts;
}

inline int32_t RunModalScript(TDialog* dialog)
{
    auto& scripts = ModalScripts();
    const auto found = scripts.find(dialog->GetId());
    return found != scripts.end() ? found->second(dialog) : int32_t(kStatusCancelled);
}

class ModalScope {
public:
    ModalScope() : previous_(UiSetRunModalHook(&RunModalScript)) {}
    ~ModalScope()
    {
        UiSetRunModalHook(previous_);
        ModalScripts().clear();
        KelPurgeObjects();
    }

private:
    UiRunModalHook previous_;
};

// Steps a person takes while the modal dialogs run, one at each tick of a
// timer a quarter second apart (or the period given: a fast typist's keys
// come an eighth of a second apart). A step answers false while what it
// waits for is not there yet, and is tried again at the next tick. A click
// that opens a modal dialog is made from the event loop (Later), so that the
// dialog's own loop runs and the ticks go on in it.
using PersonStep = std::function<bool()>;
class PersonAtTheScreen {
public:
    explicit PersonAtTheScreen(std::vector<PersonStep> steps, int periodMs = 250)
        : steps_(std::move(steps)), tickLimit_(60000 / periodMs)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(periodMs);
    }
    bool Done() const { return next_ == steps_.size(); }
    static void Later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

private:
    void Tick()
    {
        if (Done()) return;
        // A script that waits for ever would hold the test: after a minute
        // the dialog in front is cancelled.
        if (++ticks_ > tickLimit_) {
            ADD_FAILURE() << "step " << next_ << " never came to pass";
            next_ = steps_.size();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        if (steps_[next_]()) ++next_;
    }
    std::vector<PersonStep> steps_;
    int tickLimit_;
    size_t next_ = 0;
    int ticks_ = 0;
    QTimer timer_;
};

// The key filter of the program: keys reach the front dialog as they do on
// a screen.
struct ProgramKeys {
    ProgramKeys() { UiPlatformServices(); }
    ~ProgramKeys() { UiRemovePlatformServices(); }
};

inline std::string TextOf(TDialog* dialog, int16_t item)
{
    char text[64] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

// C, M, Y and K maxima of a separation setting.
inline std::vector<double> Maxima(const SepSettings* record)
{
    double maxima[4] = {};
    SepGetSettings(record, nullptr, nullptr, nullptr, maxima, nullptr, nullptr, nullptr);
    return {maxima[0], maxima[1], maxima[2], maxima[3]};
}

inline QWidget* DialogItemWidget(TDialog* dialog, int16_t item)
{
    return UiWidgetOfHandle(dialog->GetItemWindow(item));
}

// The dialog of the modal window in front, if it is a curve editor.
inline TGradationDialog* FrontCurveEditor()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? dynamic_cast<TGradationDialog*>(UiDialogOfWindow(UiHandleOfWidget(modal))) : nullptr;
}

// A step: a click on an item of the dialog `of` gives once it is up.
inline PersonStep ClickItemStep(std::function<TDialog*()> of, int16_t item)
{
    return [of, item] {
        TDialog* dialog = of();
        if (dialog == nullptr) return false;
        PersonAtTheScreen::Later([widget = QPointer<QWidget>(DialogItemWidget(dialog, item))] {
            if (widget != nullptr) QTest::mouseClick(widget, Qt::LeftButton);
        });
        return true;
    };
}

// A step: a click into the curve of the editor `of` gives, where it shows
// (x, y).
inline PersonStep ClickCurveStep(std::function<TGradationDialog*()> of, double x, double y)
{
    return [of, x, y] {
        TGradationDialog* editor = of();
        if (editor == nullptr) return false;
        TGradationSubDialog* pane = editor->Pane();
        const GfxPoint at = pane->ValueToPoint(x, y);
        QWidget* widget = UiWidgetOfHandle(pane->GetWindow());
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(GfxPointH(at), GfxPointV(at)));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(GfxPointH(at), GfxPointV(at)));
        return true;
    };
}

// A step: a key pressed and let go, sent to the widget that has the focus
// then, once one has it and, while a modal window is up, once that window
// has been made active (a key typed earlier would reach the window behind).
template <typename Key>
PersonStep KeyStep(Key key)
{
    return [key] {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && focus->window() != modal) return false;
        QTest::keyClick(focus, key);
        return true;
    };
}

// Steps: a click into an edit of the dialog `of` gives, once the window
// system has made its window active; Ctrl+A once the edit has the focus;
// then one key a step.
inline void AddTypingSteps(std::vector<PersonStep>* steps, std::function<TDialog*()> of, int16_t item,
                           const char* text)
{
    const auto edit = [of, item]() -> QWidget* {
        TDialog* dialog = of();
        return dialog != nullptr ? DialogItemWidget(dialog, item) : nullptr;
    };
    steps->push_back([edit] {
        QWidget* widget = edit();
        if (widget == nullptr) return false;
        if (!widget->window()->isActiveWindow()) {
            widget->window()->activateWindow();
            return false;
        }
        QTest::mouseClick(widget, Qt::LeftButton);
        return true;
    });
    steps->push_back([edit] {
        QWidget* widget = edit();
        if (widget == nullptr || QApplication::focusWidget() != widget) return false;
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        return true;
    });
    for (const char* c = text; *c != '\0'; ++c) steps->push_back(KeyStep(*c));
}

struct SettingsFreer {
    void operator()(SepSettings* settings) const { SepFreeSettings(settings); }
};
using SettingsPtr = std::unique_ptr<SepSettings, SettingsFreer>;

inline SettingsPtr NewSettings(int16_t method, double C, double M, double Y, double K, double StartK = 0,
                               double WidthK = 1)
{
    SettingsPtr settings(SepNewSettings());
    SepSetSettings(settings.get(), method, StartK, WidthK, C, M, Y, K, 0, nullptr, nullptr);
    return settings;
}

struct SetFreer {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFreer>;

inline constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// Every optional control of the gradation dialog numbered.
class FullGradationDialog : public TGradationDialog {
public:
    FullGradationDialog() : TGradationDialog(8889, kGradationPaneDialog, 0) {}
    StatusCode OnInitDialog() override
    {
        items_.ok = 1;
        items_.cancel = 2;
        items_.curveArea = 3;
        items_.reset = 4;
        items_.hoverInput = 6;
        items_.hoverOutput = 8;
        items_.inputEdit = 10;
        items_.inputSpin = 11;
        items_.outputEdit = 13;
        items_.outputSpin = 14;
        items_.toolButton = 17;
        items_.modelList = 20;
        items_.modelLabel = 21;
        for (int i = 0; i < 4; ++i) items_.channelBoxes[i] = int16_t(22 + i);
        items_.enableBox = 26;
        items_.curveSetList = 27;
        items_.apply = 28;
        const StatusCode status = TGradationDialog::OnInitDialog();
        SetItemValue(items_.enableBox, 1);
        RefreshControls();
        return status;
    }
};

}  // namespace separation_test
