// The instrument configuration window: which instrument the program uses,
// on which serial port and in which measuring mode, and a search for it on
// that port with a progress bar and a Stop button. The search runs on the
// user-interface thread and pumps window messages from its progress
// callback; while it runs only Stop acts and closing waits for it. Its
// Close button ends it as its close box does; a resize stretches the
// chooser, the progress bar and the state line and keeps Stop and Close on
// the right.
#pragma once
#include "app/instruments/DeviceChooser.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kDeviceConfigDialog = 834;

class TProgressBarDeviceConfig : public TProgressBar {
public:
    TProgressBarDeviceConfig() { inset_ = 3; }
    StatusCode OnPaint(TKelEvent* event) override;
    // Draws the value at once; 20002 once the bar was cancelled.
    virtual StatusCode SetProgress(uint32_t value);
    bool IsCancelled() const { return cancelled_ != 0; }
};

class TDeviceConfigDlg : public TDialog {
public:
    // Returns non-null while the settings must not be changed.
    using LockCallback = void* (*)(TDeviceConfigDlg* dialog);

    TDeviceConfigDlg();
    ~TDeviceConfigDlg() override;

    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    intptr_t DialogProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    StatusCode OnInitDialog() override;
    StatusCode OnResize() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    virtual int32_t GetSelectedIndex();
    // Brings the controls in line with the selected instrument; 0 also
    // stores the settings.
    virtual StatusCode UpdateControls(int32_t noStore);
    virtual StatusCode SearchInstrument();
    virtual StatusCode StoreSettings();
    virtual void SetLockCallback(LockCallback callback);
    virtual bool IsSearching();

    // 0 unknown, 1 not found, 2 found.
    int32_t GetSearchState() const { return state_; }
    int32_t GetMode() const { return mode_; }
    bool IsSearchPending() const { return searchPending_; }
    TDeviceChooser& Instruments() { return instruments_; }
    TChooser& Ports() { return ports_; }
    TProgressBarDeviceConfig& Progress() { return progress_; }

private:
    static StatusCode SearchProgress(void* user, int32_t progress);
    // The background picture over the whole of its item.
    void ShowBackground();

    TDeviceChooser instruments_;
    TChooser ports_;
    TProgressBarDeviceConfig progress_;
    TButton stop_;
    int32_t state_ = 0;
    int32_t mode_ = 3;
    bool searching_ = false;
    bool closeRequested_ = false;
    bool spectral_ = false;
    bool spectralPossible_ = false;
    bool searchPending_ = false;
    bool ready_ = false;
    int32_t selected_ = 1;
    LockCallback lock_ = nullptr;
};

// Runs the window modal; its status.
StatusCode RunDeviceConfigDialog();
