// The separation dialogs' tests: a platform whose clock, mouse and modifier
// keys the test sets, a modal run answered by a function per dialog number,
// records that free themselves, and the FOGRA39 characterisation.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Separation/SepSettings.h"
#include "filters/Separation/GradationDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/QtPlatformServices.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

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
