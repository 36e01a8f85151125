/*
 * Keeps three condition numbers, filter_, illumination_ and observer_, in step between the host's
 * preferences, the radio buttons and the instrument. The constructor loads them from the
 * preferences, opening the dialog sends them to the instrument and reads back what it reports, and
 * a click on a choice the instrument accepts sends them again. From then on each successful poll
 * overwrites them with the instrument's answer, so the destructor stores the last known state, not
 * necessarily the last click. In spectral mode illumination and observer are neither sent, shown
 * nor stored. The device is borrowed and must outlive the dialog.
 */
#include "measuring/Dialogs/OrvikSetupDialog.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/KeloMeasuring.h"
#include "measuring/Library/HostUi.h"
#include "measuring/Library/MeasuringExports.h"
#include "measuring/Orvik/OrvikParse.h"
#include "ui/Windows/MainObj.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kPollMs = 1000;
constexpr int32_t kTextCaption = 15009;
constexpr int32_t kTextFilterManually = 15521;
constexpr int32_t kStatusAnswerSize = 254;
constexpr int32_t kSettingsAnswerSize = 255;

// The item texts, by language number.
constexpr struct {
    int16_t item;
    int32_t text;
} kItemTexts[] = {
    {kOrvikSetupItemOk, 15501},           {kOrvikSetupItemNoFilter, 15503},   {kOrvikSetupItemPolFilter, 15504},
    {kOrvikSetupItemD65Filter, 15505},    {kOrvikSetupItemUvFilter, 15506},   {kOrvikSetupItemCalibrate, 15507},
    {kOrvikSetupItemHint, 15508},         {kOrvikSetupItemFilterLabel, 15511}, {kOrvikSetupItemIllumLabel, 15512},
    {kOrvikSetupItemD50, 15513},          {kOrvikSetupItemD65, 15514},        {kOrvikSetupItemObserverLabel, 15518},
    {kOrvikSetupItem2Degrees, 15519},     {kOrvikSetupItem10Degrees, 15520},
};

// The host's user preferences; a host without a main object (a plug-in
// host) has none, and then the defaults hold and nothing is written.
PropertyList* HostPrefs()
{
    TKelObject* main = MeasuringHostMainObject();
    // The cast is unchecked, so a main object the host supplies has to be a TMainObj.
    return main != nullptr ? static_cast<TMainObj*>(main)->GetPrefs() : nullptr;
}

} // namespace

TOrvikSetupDialog::TOrvikSetupDialog(TDevice* device) : device_(device)
{
    SetDialogNumber(kOrvikSetupTemplate);
    if (PropertyList* prefs = HostPrefs()) {
        filter_ = PListGetInt(prefs, kPrefOrvikFilter, 0);
        // In spectral mode the two members keep their defaults, 3 and 0, and the destructor skips
        // the same keys, so the stored choices survive a spectral session.
        if (!SpectralMode()) {
            illumination_ = PListGetInt(prefs, kPrefOrvikIllum, 3);
            observer_ = PListGetInt(prefs, kPrefOrvikObserver, 0);
        }
    }
}

TOrvikSetupDialog::~TOrvikSetupDialog()
{
    StopTimer();
    if (PropertyList* prefs = HostPrefs()) {
        PListSetInt(prefs, kPrefOrvikFilter, filter_);
        if (!SpectralMode()) {
            PListSetInt(prefs, kPrefOrvikIllum, illumination_);
            PListSetInt(prefs, kPrefOrvikObserver, observer_);
        }
    }
    // The base Close is named outright, so a dialog destroyed while open does not go through the
    // device flush of the override.
    if (IsOpen()) TDialog::Close();
}

bool TOrvikSetupDialog::SpectralMode() const
{
    // Only the reflectance spectrum counts; any other mode, or no device at all, keeps
    // illumination and observer in use.
    return device_ != nullptr && device_->GetMode() == kMeasureReflectanceSpectrum;
}

bool TOrvikSetupDialog::IsModule(const char* module) const
{
    return device_ != nullptr && device_->IsModule(module);
}

StatusCode TOrvikSetupDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    frame_.Attach(this, kOrvikSetupItemFrame);
    buttonFrame_.Attach(this, kOrvikSetupItemButtonFrame);
    const GfxColor white{255, 255, 255};
    SetBackColor(&white);
    for (const int16_t item : {kOrvikSetupItemHint, kOrvikSetupItemFilterLabel, kOrvikSetupItemIllumLabel,
                               kOrvikSetupItemObserverLabel})
        SetItemBold(item, true);
    SetTitle(LangGetString(kTextCaption));
    for (const auto& entry : kItemTexts) SetItemText(entry.item, LangGetString(entry.text));
    // Relies on the item numbers 12 to 17 being contiguous, from the illumination label to the 10
    // degree radio.
    for (int16_t item = kOrvikSetupItemIllumLabel; item <= kOrvikSetupItem10Degrees; ++item)
        EnableItem(item, !SpectralMode());
    const char* module = device_ != nullptr ? device_->GetModuleName() : nullptr;
    if (OrvikIsTableModule(module)) ShowItem(kOrvikSetupItemHint, false);
    if (IsModule(kOrvikKVT)) {
        ShowItem(kOrvikSetupItemUvFilter, false);
        EnableItem(kOrvikSetupItemUvFilter, false);
    }
    // Sending has to come before reading: ReadSettings overwrites the members, and the values
    // loaded from the preferences would be lost before the instrument got them.
    SendSettings();
    ReadSettings();
    ShowSettings();
    lastPoll_ = MeasureClockNow();
    return StartTimer(kPollMs);
}

StatusCode TOrvikSetupDialog::ItemHit(TKelEvent* event, int16_t item)
{
    // Hits arriving while the message box or a calibration is running are swallowed and reported
    // as handled.
    if (busy_) return kStatusOk;
    switch (item) {
    case kOrvikSetupItemOk:
        return Close();
    case kOrvikSetupItemNoFilter:
    case kOrvikSetupItemPolFilter:
    case kOrvikSetupItemD65Filter:
    case kOrvikSetupItemUvFilter:
        if (IsModule(kOrvikOcello)) {
            for (int16_t radio = kOrvikSetupItemNoFilter; radio <= kOrvikSetupItemUvFilter; ++radio)
                SetItemValue(radio, radio == item);
            // Radios 3, 4 and 5 give filters 1, 2 and 3, but the UV radio, item 6, gives 5 instead
            // of 4. ShowSettings reverses the same mapping.
            filter_ = item == kOrvikSetupItemUvFilter ? 5 : item - 2;
            SendSettings();
        } else {
            // Only the Ocello turns its filter on command; the others keep
            // what is set on them, so the radios show the instrument's.
            busy_ = true;
            MeasureUiMessageBox(LangGetString(kTextFilterManually), kMeasureBoxInformation);
            busy_ = false;
            ShowSettings();
        }
        return kStatusOk;
    case kOrvikSetupItemCalibrate: {
        busy_ = true;
        calibrationResult_ = device_ != nullptr ? device_->Calibrate() : StatusCode(kStatusDeviceNotFound);
        busy_ = false;
        // A failed calibration leaves result_ as it was and is kept in calibrationResult_.
        if (calibrationResult_ == kStatusOk) result_ = kStatusOk;
        return calibrationResult_;
    }
    case kOrvikSetupItemD50:
    case kOrvikSetupItemD65:
        illumination_ = item == kOrvikSetupItemD50 ? 3 : 2;
        SendSettings();
        return kStatusOk;
    case kOrvikSetupItem2Degrees:
    case kOrvikSetupItem10Degrees:
        observer_ = item == kOrvikSetupItem2Degrees ? 0 : 1;
        SendSettings();
        return kStatusOk;
    default:
        return TDialog::ItemHit(event, item);
    }
}

StatusCode TOrvikSetupDialog::OnIdle(TKelEvent* event)
{
    TDialog::OnIdle(event);
    const uint64_t now = MeasureClockNow();
    // Idle events that come sooner than a second after the last poll cause no traffic to the
    // instrument.
    if (now - lastPoll_ >= kPollMs) {
        // A failed read is ignored here: the members are unchanged and the previous settings are
        // shown again.
        ReadSettings();
        ShowSettings();
        lastPoll_ = now;
    }
    return kStatusOk;
}

StatusCode TOrvikSetupDialog::Close()
{
    // The timer stops before the device is flushed, so that no timed poll starts a new exchange
    // during closing.
    StopTimer();
    if (device_ != nullptr) device_->Flush();
    return TDialog::Close();
}

void TOrvikSetupDialog::ShowSettings()
{
    for (int16_t radio = kOrvikSetupItemNoFilter; radio <= kOrvikSetupItemD65Filter; ++radio)
        SetItemValue(radio, filter_ + 2 == radio);
    SetItemValue(kOrvikSetupItemUvFilter, filter_ == 5);
    if (SpectralMode()) return;
    SetItemValue(kOrvikSetupItemD65, illumination_ == 2);
    SetItemValue(kOrvikSetupItemD50, illumination_ == 3);
    SetItemValue(kOrvikSetupItem2Degrees, observer_ == 0);
    SetItemValue(kOrvikSetupItem10Degrees, observer_ == 1);
}

StatusCode TOrvikSetupDialog::ReadSettings()
{
    if (device_ == nullptr) return kStatusDeviceNotFound;
    device_->Flush();
    char answer[kStatusAnswerSize] = {};
    StatusCode status = device_->SendCommand("; 0\r\n");
    if (status == kStatusOk) status = device_->ReadReply(answer, sizeof answer);
    if (status != kStatusOk) return status;
    // Parsing goes into locals, so an answer that is no status leaves all three members untouched.
    int32_t illumination = 0, observer = 0, filter = 0;
    if (!OrvikParseStatus(answer, &illumination, &observer, &filter)) return kStatusSerialError;
    illumination_ = illumination;
    observer_ = observer;
    filter_ = filter;
    return kStatusOk;
}

void TOrvikSetupDialog::SendSettings()
{
    if (device_ == nullptr) return;
    char command[64];
    char answer[kSettingsAnswerSize];
    // Spectra are measured without a light or observer of the instrument's.
    if (!SpectralMode()) {
        // Illumination 3 with observer 0 is sent as "; 22 2 1 3 0".
        std::snprintf(command, sizeof command, "; 22 2 1 %hd %hd\r\n", static_cast<short>(illumination_),
                      static_cast<short>(observer_));
        // The answer is read only to take it off the line; its content and any failure are
        // ignored.
        if (device_->SendCommand(command) == kStatusOk) device_->ReadReply(answer, sizeof answer);
    }
    if (!IsModule(kOrvikOcello)) return;
    std::snprintf(command, sizeof command, "; 178 %d\r\n", static_cast<int>(filter_));
    if (device_->SendCommand(command) == kStatusOk) device_->ReadReply(answer, sizeof answer);
}
