/*
 * Lets the user choose an instrument, its port and its measuring mode, and stores the choice.
 * OnInitDialog loads the stored settings into the controls; later choices reach ItemHit, which
 * searches for the instrument where needed and calls UpdateControls to settle the mode, enable
 * items and store. SearchProgress pumps messages during a search, so other handlers can run in the
 * middle of it; searching_, the bar's cancelled flag and closeRequested_ carry stop and close
 * requests until the search returns.
 */
#include "app/instruments/DeviceConfigDialog.h"

#include "app/MeasuringHost.h"
#include "app/instruments/DeviceSettings.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "measuring/KeloMeasuring.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"

#include <algorithm>

namespace {

enum : int16_t {
    kItemInstrumentLabel = 1,
    kItemPortLabel = 2,
    kItemInstruments = 3,
    kItemPorts = 4,
    kItemProgress = 5,
    kItemState = 6,
    kItemReflection = 7,
    kItemEmission = 8,
    kItemTransmission = 9,
    kItemStop = 10,
    kItemSpectral = 11,
    kItemBackground = 12,
    kItemClose = 13,
};

// Announces changed instrument settings along the object chain.
constexpr int16_t kCommandInstrumentSettingsChanged = 1028;

// Instruments that are not on a serial port: USB and display instruments.
constexpr const char* kPortlessModules[] = {"DeviceDTP92USB", "DeviceChroma4", "DeviceDotrel",
                                            "DeviceMinoltaColorimeter", "DeviceBrightelColorimeter"};

const char* Text(int32_t number, const char* fallback)
{
    const char* text = LangGetString(number);
    return text != nullptr && *text != '\0' ? text : fallback;
}

} // namespace

StatusCode TProgressBarDeviceConfig::OnPaint(TKelEvent* event)
{
    TDialog* dialog = Dialog();
    if (dialog != nullptr && dialog->IsOpen()) {
        GfxRect frame;
        dialog->GetItemRect(item_, &frame);
        dialog->SelectPort();
        static constexpr GfxColor kBlack{0, 0, 0};
        static constexpr GfxColor kWhite{255, 255, 255};
        // Draws three nested one-pixel frames, black outside, then white, then black, each inset
        // by 1 from the last. The base class paints the bar afterwards.
        for (const GfxColor* color : {&kBlack, &kWhite, &kBlack}) {
            GfxSetForeColor(color);
            GfxFrameRect(&frame);
            GfxInsetRect(&frame, 1, 1);
        }
    }
    return TProgressBar::OnPaint(event);
}

// The return value is how a cancel reaches the search: SearchProgress passes it back to
// AppFindDevice.
StatusCode TProgressBarDeviceConfig::SetProgress(uint32_t value)
{
    SetValue(value, true);
    return cancelled_ != 0 ? kStatusCancelled : kStatusOk;
}

TDeviceConfigDlg::TDeviceConfigDlg()
{
    SetDialogNumber(kDeviceConfigDialog);
    SetFlags(kDlgCloseEnabled);
    LaysOutItsItems();
    // Holding Alt while the dialog is created replaces the stored settings with this module, mode
    // 0, port 0 and not found, before OnInitDialog reads them.
    if (SysIsAltKeyDown()) DeviceSetSettings("DeviceOrvikFalcora", 0, 0, false);
}

TDeviceConfigDlg::~TDeviceConfigDlg() = default;

StatusCode TDeviceConfigDlg::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk || dialogNumber_ != kDeviceConfigDialog) return status;

    static constexpr GfxColor kGrey{203, 203, 203};
    // The progress item is left uncoloured: the bar and its frames paint it,
    // and a coloured item would cover them.
    for (int16_t item = kItemInstrumentLabel; item <= kItemSpectral; ++item)
        if (item != kItemProgress) SetItemBackColor(item, &kGrey);
    ShowBackground();
    stop_.Attach(this, kItemStop);
    stop_.SetBitmaps("DefConfBtn", "DefConfBtnDis", "DefConfBtnDwn", "DefConfBtnHov", false, false);

    char name[101];
    int32_t port = 0;
    // Modes 0, 1 and 2 are reflection, emission and transmission; adding 3 gives the spectral
    // form, so mode 4 ticks Emission and Spectral.
    DeviceGetSettings(name, sizeof name, &mode_, &port);
    SetItemValue(kItemReflection, mode_ == 0 || mode_ == 3);
    SetItemValue(kItemEmission, mode_ == 1 || mode_ == 4);
    SetItemValue(kItemTransmission, mode_ == 2 || mode_ == 5);
    spectral_ = mode_ >= 3 && mode_ <= 5;
    SetItemValue(kItemSpectral, spectral_);

    SetTitle(Text(29047, "Instrument Configuration"));
    SetItemText(kItemInstrumentLabel, Text(49079, "Instrument"));
    SetItemText(kItemPortLabel, Text(49081, "Port:"));
    SetItemText(kItemReflection, Text(4005, "Reflection"));
    SetItemText(kItemEmission, Text(4004, "Emission"));
    SetItemText(kItemTransmission, Text(4006, "Transmission"));
    SetItemText(kItemSpectral, Text(30300, "Spectral"));

    progress_.Attach(this, kItemProgress);
    ports_.Attach(this, kItemPorts);
    for (int32_t number = 0; const char* portName = AppGetPortName(number); ++number) ports_.AddItem(portName);
    // Entries count from 1 and stored ports from 0: port 2 selects entry 3, and StoreSettings
    // subtracts the 1 again. A negative port selects entry 1.
    ports_.SetSelection(port < 1 ? 1 : port + 1);

    instruments_.Attach(this, kItemInstruments);
    DeviceSetListedOnly(AppIsInstrumentListRestricted(UiGetMainObject()), true);
    instruments_.Fill(nullptr, 0);
    int32_t entry = instruments_.FindModule(name);
    // Position 0 never holds a module, so a result below 1 means the stored instrument is not
    // listed. Its found flag is cleared here, before state_ is derived from it.
    if (entry < 1) {
        DeviceSetFound(false);
        entry = instruments_.FindModule("DeviceDotrel");
        if (entry < 1) entry = 1;
    }
    selected_ = entry;
    instruments_.SetSelection(entry);

    state_ = DeviceGetFound() ? 2 : 0;
    EnableItem(kItemStop, false);
    // UpdateControls returns early until ready_ is set. searchPending_ must also be set before
    // that call, so that the state text already reads as searching; the search itself waits for
    // OnIdle.
    ready_ = true;
    searchPending_ = state_ == 2;
    StartTimer(1000);
    UpdateControls(0);
    // Smaller than it opens, its items would no longer all be seen.
    KeepSizeAsMinimum();
    return kStatusOk;
}

void TDeviceConfigDlg::ShowBackground() { SetItemPicture(kItemBackground, 0, "DevConfBg", false); }

StatusCode TDeviceConfigDlg::OnResize()
{
    // The layout of the items of dialog 834, as OnInitDialog sets them up.
    if (dialogNumber_ == kDeviceConfigDialog) {
        for (const int16_t item : {kItemInstruments, kItemProgress, kItemState}) StretchItem(item, 1);
        MoveItem(kItemStop, 1);
        MoveItem(kItemClose, 3);
        StretchItem(kItemBackground, 3);
        ShowBackground();
    }
    return TDialog::OnResize();
}

int32_t TDeviceConfigDlg::GetSelectedIndex() { return instruments_.GetSelection(); }

bool TDeviceConfigDlg::IsSearching() { return searching_; }

void TDeviceConfigDlg::SetLockCallback(LockCallback callback) { lock_ = callback; }

// Derives mode_ from the radio items and spectral_, corrects it to what the device accepts, then
// writes the result back to the items. A nonzero noStore skips storing and announcing the
// settings.
StatusCode TDeviceConfigDlg::UpdateControls(int32_t noStore)
{
    if (!ready_ || !IsOpen()) return kStatusOk;
    const bool unlocked = !searching_ && (lock_ == nullptr || lock_(this) == nullptr);

    if (GetItemValue(kItemEmission) != 0)
        mode_ = spectral_ ? 4 : 1;
    else if (GetItemValue(kItemTransmission) != 0)
        mode_ = spectral_ ? 5 : 2;
    else
        mode_ = spectral_ ? 3 : 0;

    TDeviceModuleInterface* module = instruments_.GetSelectedModule();
    TDevice* device = module != nullptr ? module->CreateDevice() : nullptr;
    const auto accepts = [device](int32_t mode) { return device != nullptr && device->CheckMode(mode) == kStatusOk; };
    // The fallback tries the spectral mode of each kind before its plain one. For a device
    // accepting only 0 and 1, a wanted 4 fails, 3 fails and 0 is taken. Without a device or a
    // match, mode 2 remains.
    if (!accepts(mode_)) {
        mode_ = 2;
        for (int32_t mode : {3, 0, 4, 1, 5, 2})
            if (accepts(mode)) {
                mode_ = mode;
                break;
            }
    }
    EnableItem(kItemReflection, unlocked && accepts(0));
    EnableItem(kItemEmission, unlocked && accepts(1));
    EnableItem(kItemTransmission, unlocked && accepts(2));
    // For a plain mode the spectral twin is tested, such as 4 for mode 1. A spectral mode_ counts
    // as possible at once, so the tick can be taken off again.
    spectralPossible_ = mode_ >= 3 || accepts(mode_ + 3);
    EnableItem(kItemSpectral, unlocked && spectralPossible_);
    if (device != nullptr) device->Release();

    const bool portless = module != nullptr && module->IsAnyModule(kPortlessModules, std::size(kPortlessModules));
    EnableItem(kItemPorts, unlocked && !portless);
    EnableItem(kItemInstruments, unlocked);

    SetItemValue(kItemReflection, mode_ == 0 || mode_ == 3);
    SetItemValue(kItemEmission, mode_ == 1 || mode_ == 4);
    SetItemValue(kItemTransmission, mode_ == 2 || mode_ == 5);
    spectral_ = mode_ >= 3;
    SetItemValue(kItemSpectral, spectral_);

    const char* stateText = nullptr;
    if (searching_ || searchPending_)
        stateText = Text(4033, "Searching...");
    else if (state_ == 1)
        stateText = Text(4031, "Not found");
    else if (state_ == 2)
        stateText = Text(4032, "OK");
    else
        stateText = Text(4030, "Unknown");
    SetItemText(kItemState, stateText);

    return noStore == 0 ? StoreSettings() : StatusCode{kStatusOk};
}

// Without a selected module the stored settings stay as they are, but the change is still
// announced.
StatusCode TDeviceConfigDlg::StoreSettings()
{
    if (TDeviceModuleInterface* module = instruments_.GetSelectedModule())
        DeviceSetSettings(module->GetModuleName(), mode_, ports_.GetSelection() - 1, state_ == 2);
    KelDispatchCommand(nullptr, kCommandInstrumentSettingsChanged, 0);
    UiUpdateMenus(true);
    return kStatusOk;
}

// Pumping messages first lets a click on Stop set the cancelled flag in time for this call's
// return value. Negative progress becomes 0, since the cast to unsigned would turn it into a huge
// number.
StatusCode TDeviceConfigDlg::SearchProgress(void* user, int32_t progress)
{
    SysPumpMessages();
    auto* bar = static_cast<TProgressBarDeviceConfig*>(user);
    return bar->SetProgress(static_cast<uint32_t>(std::max(progress, 0)));
}

StatusCode TDeviceConfigDlg::SearchInstrument()
{
    // Messages pumped during a search can lead back here, so a nested call returns at once.
    if (searching_) return kStatusOk;
    searching_ = true;
    UiUpdateMenus(true);
    SetWaitCursor();
    SetItemText(kItemState, Text(4033, "Searching..."));
    // A cancel left from an earlier search would otherwise be reported at the first progress call
    // of this one.
    progress_.SetCancelled(false);
    EnableItem(kItemStop, true);
    SysPumpMessages();

    TDeviceModuleInterface* module = instruments_.GetSelectedModule();
    const StatusCode status =
        module == nullptr
            ? StatusCode{kStatusDeviceNotFound}
            : AppFindDevice(static_cast<int16_t>(ports_.GetSelection() - 1), module, SearchProgress, &progress_);
    // Success gives 2, kStatusNotDefined gives 0 (unknown), and every other status gives 1 (not
    // found).
    state_ = status == kStatusOk ? 2 : (status == kStatusNotDefined ? 0 : 1);

    SetArrowCursor();
    progress_.SetValue(0, true);
    EnableItem(kItemStop, false);
    searching_ = false;
    UiUpdateMenus(true);
    // Close called during the search only left a request. It is carried out once searching_ is
    // false and state_ holds the result that StoreSettings will save.
    if (closeRequested_) {
        closeRequested_ = false;
        Close();
    }
    return status;
}

StatusCode TDeviceConfigDlg::OnIdle(TKelEvent* event)
{
    if (!searching_ && searchPending_) {
        // Cleared first so that the search runs once and UpdateControls then shows its result
        // instead of the pending text.
        searchPending_ = false;
        SearchInstrument();
        UpdateControls(0);
        SetArrowCursor();
    }
    return TDialog::OnIdle(event);
}

StatusCode TDeviceConfigDlg::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    DrawItemText(kItemState, true);
    progress_.OnPaint(event);
    return status;
}

// Windows uses the low four bits of a system command internally, so they are masked off before the
// comparison with kScClose.
intptr_t TDeviceConfigDlg::DialogProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The close box must not end the window under a running search.
    if (message == kWmSysCommand && (wParam & 0xFFF0) == kScClose && searching_) return 0;
    return TDialog::DialogProc(message, wParam, lParam);
}

StatusCode TDeviceConfigDlg::ItemHit(TKelEvent* event, int16_t item)
{
    // Reached through messages pumped by the search: hits other than Stop are swallowed, so the
    // choices cannot change under it.
    if (searching_) {
        if (item == kItemStop) progress_.SetCancelled(true);
        return kStatusOk;
    }
    switch (item) {
    case kItemInstruments:
        selected_ = instruments_.GetSelection();
        SearchInstrument();
        return UpdateControls(0);
    case kItemPorts:
        SearchInstrument();
        return UpdateControls(0);
    case kItemReflection:
    case kItemEmission:
    case kItemTransmission:
        for (int16_t radio : {kItemReflection, kItemEmission, kItemTransmission})
            SetItemValue(radio, radio == item);
        SearchInstrument();
        return UpdateControls(0);
    case kItemSpectral:
        // Switches the mode without a new search. UpdateControls reads spectral_ and not the item,
        // so the member must change first.
        spectral_ = !spectral_;
        SetItemValue(kItemSpectral, spectral_);
        return UpdateControls(0);
    case kItemStop:
        progress_.SetCancelled(true);
        return kStatusOk;
    case kItemClose:
        return Close();
    default:
        return TDialog::ItemHit(event, item);
    }
}

// Clearing ready_ first makes a later UpdateControls, such as the one ItemHit calls after
// SearchInstrument, return without touching the closed dialog. During a search the close is only
// noted and the search cancelled.
StatusCode TDeviceConfigDlg::Close()
{
    ready_ = false;
    if (searching_) {
        closeRequested_ = true;
        progress_.SetCancelled(true);
        return kStatusOk;
    }
    // Settings are stored while the dialog is still open, as they are read from its choosers.
    if (IsOpen()) {
        StopTimer();
        StoreSettings();
    }
    return TDialog::Close();
}

StatusCode RunDeviceConfigDialog()
{
    TDeviceConfigDlg dialog;
    return KelSendCommandTo(&dialog, 406, 0);
}
