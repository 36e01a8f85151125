/*
 * Carries readings from the instrument into a colour document. Opening the window opens the
 * configured instrument and starts a timer; idle calls then poll the instrument, hold one reading
 * in SpotDevice, convert it to the target's colour type and append it there. The target is the
 * last suitable front window seen at a menu refresh, and it is checked again before a reading goes
 * to it. The poll and attempt times belong to the program and not to a window, so several spot
 * windows share one pace.
 */
#include "app/instruments/SpotMeasureDialog.h"

#include "app/AppReceivers.h"
#include "app/MeasuringHost.h"
#include "app/documents/DocumentFromFile.h"
#include "app/documents/VSColorDialog.h"
#include "app/instruments/DeviceSettings.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/PlatformServices.h"
#include "measuring/KeloMeasuring.h"
#include "ui/Dialogs/Alerts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

enum : int16_t { kItemMeasure = 1, kItemSendToLabel = 2, kItemTarget = 3 };

constexpr uint64_t kSpotIntervalMs = 1000;
constexpr int32_t kCommandRefreshMenus = 400;

// Shared by every spot window: one poll and one measurement a second.
std::optional<uint64_t> g_lastPoll;
std::optional<uint64_t> g_lastAttempt;

bool WithinInterval(const std::optional<uint64_t>& last, uint64_t now)
{
    // No earlier time, or a clock that reads less than before, counts as outside the interval; the
    // second test also keeps the unsigned difference from wrapping. With a last time of 5000, 5999
    // is still within and 6000 is not.
    return last.has_value() && now >= *last && now - *last < kSpotIntervalMs;
}

bool IsTargetType(ColorDataType type) { return ColorIsColorimetric(type) != 0 || type == kColorSpkt; }

ColorDataType DocumentType(TVSColorDialog* dialog)
{
    THandleColor* document = dialog != nullptr ? dialog->GetDocument() : nullptr;
    return document != nullptr ? document->GetColorDataType() : 0;
}

// A window that can take a reading: colorimetric or spectral patches. A
// picture takes no patches, whatever its colours.
bool TakesReadings(TVSColorDialog* dialog)
{
    return dialog != nullptr && dynamic_cast<THandlePict*>(dialog->GetDocument()) == nullptr &&
           IsTargetType(DocumentType(dialog));
}

} // namespace

void SpotResetClocks()
{
    // With both times empty, the next idle pass and its poll go ahead without waiting.
    g_lastPoll.reset();
    g_lastAttempt.reset();
}

StatusCode SpotDevice::Open(const char* moduleName, int32_t mode, int32_t port)
{
    // An instrument still held is let go first, so that opening again does not lose its reference.
    Close();
    char name[101] = {};
    if (moduleName == nullptr) {
        // Replaces the mode and port that were passed in as well, so the kind set below follows
        // the stored mode.
        DeviceGetSettings(name, sizeof name, &mode, &port);
    } else {
        // strncpy adds no NUL to a name that fills its limit; the zeroed buffer and the limit of
        // 100 bytes leave one at the end.
        std::strncpy(name, moduleName, sizeof name - 1);
    }
    TDeviceModuleInterface* module = nullptr;
    StatusCode status = AppCreateDeviceModule(name, &module);
    if (status != kStatusOk) return status;
    // The window polls the instrument only once it is open and calibrated:
    // the calibration's prompt runs the program's idle work, and a press on
    // the white tile there is no reading for the chart in front.
    TDevice* opened = nullptr;
    status = AppOpenDevice(module, mode, port, &opened, nullptr, nullptr);
    if (status == kStatusOk && opened != nullptr) opened->AfterOpen();
    // A failed open may still hand back a device. Its reference is dropped here, so device is null
    // whenever the open failed.
    if (status != kStatusOk && opened != nullptr) {
        opened->Release();
        opened = nullptr;
    }
    device = opened;
    // Set even when the device did not open, since OnInitDialog reads it before it looks at the
    // status.
    kind = mode == kMeasureReflectanceSpectrum ? kColorSpkt : kColorLab;
    module->Release();
    return status;
}

void SpotDevice::Close()
{
    // device is null afterwards, so the call can be repeated, as by the window's Close and then
    // its destructor. A reading nobody took is dropped too.
    if (device != nullptr) {
        device->Close();
        device->Release();
        device = nullptr;
    }
    ready = false;
}

StatusCode SpotDevice::Poll()
{
    const uint64_t now = Platform().TickCount();
    // A refused poll leaves g_lastPoll alone, so asking often does not put off the next real poll.
    if (device == nullptr || WithinInterval(g_lastPoll, now)) return kStatusSpotNotReady;
    StatusCode status = kStatusOk;
    // Without a pending event the status is still OK. Success therefore does not mean a reading:
    // callers ask IsReady.
    if (device->IsEventPending()) {
        if (kind == kColorSpkt) {
            status = device->GetSpectrum(&spectrum);
        } else {
            ColorValue color{};
            status = device->GetColor(kColorLab, &color);
            if (status == kStatusOk) std::copy(color.values, color.values + 3, values);
        }
        if (status == kStatusOk) ready = true;
    }
    // Stamped after a failed read too, so a failing instrument is asked once a second and not on
    // each idle call.
    g_lastPoll = now;
    return status;
}

StatusCode SpotDevice::TakeLab(double* out)
{
    // A reading can be taken once, and only in the kind it was measured in; a refused call leaves
    // it in place. out needs room for kColorValueChannels values, not just the three of Lab.
    if (!ready || kind != kColorLab || out == nullptr) return kStatusColorError;
    std::copy(values, values + kColorValueChannels, out);
    ready = false;
    return kStatusOk;
}

StatusCode SpotDevice::TakeSpectrum(Spectrum* out)
{
    if (!ready || kind != kColorSpkt || out == nullptr) return kStatusColorError;
    *out = spectrum;
    ready = false;
    return kStatusOk;
}

TVSSpotMeasureDlg::TVSSpotMeasureDlg()
{
    SetDialogNumber(kSpotMeasureDialog);
    SetFlags(kDlgCloseEnabled);
}

TVSSpotMeasureDlg::~TVSSpotMeasureDlg() { device_.Close(); }

StatusCode TVSSpotMeasureDlg::GetOpenStatus() { return openStatus_; }

StatusCode TVSSpotMeasureDlg::OnActivate(TKelEvent*)
{
    // The colour-document window under this one stays the front one.
    return kStatusOk;
}

StatusCode TVSSpotMeasureDlg::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    SetItemFocus(kItemMeasure);
    device_.Close();
    openStatus_ = device_.Open(nullptr, 0, 0);
    spectral_ = device_.kind == kColorSpkt;
    // The failure goes back before the timer starts, and GetOpenStatus still answers it later.
    if (openStatus_ != kStatusOk) return openStatus_;
    target_ = nullptr;
    targetType_ = 0;
    StartTimer(1000);
    return kStatusOk;
}

TVSColorDialog* TVSSpotMeasureDlg::CheckedTarget()
{
    if (target_ == nullptr) return nullptr;
    // target_ is a plain pointer that is not told when its window ends. The address is looked up
    // among the live objects first, and the window's own methods are called only if it is found
    // there, so the order of these tests matters.
    if (KelFindObject(target_) != static_cast<TKelObject*>(target_) || !target_->IsOpen() || !TakesReadings(target_))
        target_ = nullptr;
    return target_;
}

void TVSSpotMeasureDlg::ShowTarget()
{
    if (target_ == nullptr) {
        SetItemText(kItemTarget, "");
        return;
    }
    char title[256] = {};
    target_->GetTitle(title, sizeof title);
    char type[8] = {};
    ColorTagToText(DocumentType(target_), type);
    SetItemTextF(kItemTarget, "%s (%s)", title, type);
}

StatusCode TVSSpotMeasureDlg::DoCommand(TKelEvent* event, int32_t commandCode)
{
    if (commandCode == kCommandRefreshMenus && IsOpen()) {
        auto* front = dynamic_cast<TVSColorDialog*>(UiGetFrontDialog());
        // A front window that takes no readings leaves the earlier target standing: bringing a
        // picture to the front keeps the chart chosen before it.
        if (front != nullptr && front->IsOpen() && TakesReadings(front)) target_ = front;
        CheckedTarget();
        ShowTarget();
    }
    return TDialog::DoCommand(event, commandCode);
}

void TVSSpotMeasureDlg::SayReadingRefused(TVSColorDialog* target)
{
    char title[256] = {};
    target->GetTitle(title, sizeof title);
    char text[1024];
    std::snprintf(text, sizeof text, LangGetString(kTextReadingWithoutDeviceValues), title);
    sayingRefusal_ = true;
    UiMessageBox(text, 0, "", GetWindow(), 0, 0);
    sayingRefusal_ = false;
}

StatusCode TVSSpotMeasureDlg::OnIdle(TKelEvent* event)
{
    const uint64_t now = Platform().TickCount();
    TVSColorDialog* refused = nullptr;
    if (!sayingRefusal_ && !WithinInterval(g_lastAttempt, now)) {
        // Other failures, such as a poll that came too soon, fall through and are tried again
        // after the interval.
        if (device_.Poll() == kStatusInstrumentNotFound) {
            // The instrument went away: the window ends as one whose
            // instrument cannot be opened does not open, and says why.
            Close();
            UiShowError(kStatusInstrumentNotFound, nullptr);
            return kStatusOk;
        }
        if (device_.IsReady()) {
            TVSColorDialog* target = CheckedTarget();
            // The type is 0 without a target. The reading is taken all the same, which clears it,
            // so an old reading cannot land in a chart opened later.
            targetType_ = DocumentType(target);
            double values[kColorValueChannels] = {};
            Spectrum spectrum{};
            StatusCode status = kStatusOk;
            if (device_.kind == kColorSpkt) {
                status = device_.TakeSpectrum(&spectrum);
                // A spectral chart gets the spectrum as measured; for other types a colour is
                // computed from it under D50.
                if (status == kStatusOk && targetType_ != kColorSpkt)
                    status = SpectrumToColor(&spectrum, &kIlluminantD50, nullptr, targetType_, values);
            } else {
                status = device_.TakeLab(values);
                if (status == kStatusOk) {
                    double converted[kColorValueChannels] = {};
                    status = ColorConvertCIE(kColorLab, values, targetType_, converted);
                    // Copied even when the conversion failed; the status test below keeps such
                    // values out of the document.
                    std::copy(converted, converted + kColorValueChannels, values);
                }
            }
            // A dropped reading is worth a line in the log: the user took it
            // on the instrument and sees nothing arrive.
            if (target == nullptr) {
                LogPrintf(0, "Spot measurement: a reading was taken with no colour document to receive it.\n");
            } else if (status != kStatusOk) {
                LogPrintf(0, "Spot measurement: a reading could not be converted for the document (%d).\n",
                          static_cast<int>(status));
            } else {
                status = targetType_ == kColorSpkt ? target->AddColor(kColorSpkt, spectrum.data(), kSpectrumBands)
                                                   : target->AddColor(targetType_, values, kColorValueChannels);
                if (status != kStatusOk)
                    LogPrintf(0, "Spot measurement: the document did not take the reading (%d).\n",
                              static_cast<int>(status));
                // A chart whose patches have device values takes no reading,
                // which has none: the user, who took it, is told why nothing
                // arrived.
                if (status != kStatusOk && DocumentHasDeviceValues(target->GetDocument())) refused = target;
            }
        }
        // This is the time read at the start of the pass: if the work took 400 ms, the next
        // attempt may come 600 ms after it ended.
        g_lastAttempt = now;
    }
    // Shown only after the reading is dealt with and the time is stamped, because the box runs
    // idle calls of its own while it is up.
    if (refused != nullptr) SayReadingRefused(refused);
    return TDialog::OnIdle(event);
}

StatusCode TVSSpotMeasureDlg::ItemHit(TKelEvent* event, int16_t item)
{
    // Readings are taken when the instrument reports one.
    if (item == kItemMeasure) return kStatusCancelled;
    return TDialog::ItemHit(event, item);
}

StatusCode TVSSpotMeasureDlg::Close()
{
    // The timer stops before the instrument goes, so it does not keep running for a window without
    // one. OnIdle also comes here when the instrument is lost.
    StopTimer();
    device_.Close();
    return TDialog::Close();
}

StatusCode OpenSpotMeasureWindow()
{
    // When memory runs out, nothrow makes this a null pointer passed on and not an exception.
    return AppOpenToolWindow(new (std::nothrow) TVSSpotMeasureDlg);
}
