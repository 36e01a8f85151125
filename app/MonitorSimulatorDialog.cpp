// The monitor simulator window: one colour, its simulation, the settings.
#include "app/MonitorSimulatorDialog.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/CLocaleScope.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Runs one RGB colour through the monitor simulator and shows the result as XYZ and Lab. The
// Calculate button and a change in the settings panel both lead to Calculate, which takes the
// colour from the RGB field; SimulateColor takes it from another window and shows it for the delay
// first. Both read the panel and the delay through ReadSettings and end in ShowSimulation. They
// share rgb_, the colour last taken, from which OnPaint fills the swatch. Settings loaded in
// OnInitDialog are saved again in Close.
enum : int16_t {
    kItemSwatch = 1,
    kItemRgb = 3,
    kItemXyz = 5,
    kItemLab = 7,
    kItemPanel = 8,
    kItemCalculate = 9,
    kItemDelay = 11,
};

// Waits with the window events handled, so that the swatch shows while the
// caller's instrument would be measuring it.
void WaitPumping(int32_t milliseconds)
{
    if (milliseconds <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The end is fixed beforehand, so time spent handling events counts towards the wait. With 250
    // ms left it sleeps 10, with 3 left it sleeps 3; a remainder below 1 ms truncates to 0 and is
    // raised to 1, so the loop does not spin.
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        SysPumpMessages();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        SysSleep(static_cast<uint32_t>(std::clamp<int64_t>(left, 1, 10)));
    }
}

} // namespace

TMonitorSimulatorDialog::TMonitorSimulatorDialog()
{
    SetDialogNumber(kMonitorSimulatorDialog);
    SetFlags(kDlgCloseEnabled);
}

TMonitorSimulatorDialog::~TMonitorSimulatorDialog()
{
    // Covers a window destroyed without Close, which otherwise closes the panel.
    if (panel_.IsOpen()) panel_.Close();
}

StatusCode TMonitorSimulatorDialog::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // A profile that cannot be opened any more leaves the matrix model in
    // use; the window still opens so that the setting can be changed.
    simulator_.Load(PListGetOrAddList(UiMainPrefs(), kMonitorSimulatorPrefs));
    panel_.Attach(&simulator_, this);
    status = panel_.Create(kDlgAnchored, GetWindow(), kItemPanel);
    if (status != kStatusOk) return status;
    panel_.ShowValues();
    SetItemTextF(kItemDelay, "%d", static_cast<int>(delay_));
    uint8_t bytes[3] = {};
    ColorEncode8(kColorRGB, rgb_, bytes);
    return SetItemTextF(kItemRgb, "%d %d %d", bytes[0], bytes[1], bytes[2]);
}

StatusCode TMonitorSimulatorDialog::Close()
{
    // Tied to the open state, so closing a window that was never opened does not overwrite the
    // stored settings with those of a simulator that loaded none.
    if (IsOpen()) {
        if (PropertyList* list = PListGetOrAddList(UiMainPrefs(), kMonitorSimulatorPrefs)) simulator_.Save(list);
        if (panel_.IsOpen()) panel_.Close();
    }
    return TDialog::Close();
}

StatusCode TMonitorSimulatorDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    if (!IsOpen()) return status;
    uint8_t bytes[3] = {};
    ColorEncode8(kColorRGB, rgb_, bytes);
    SelectPort();
    GfxRect swatch;
    GetItemRect(kItemSwatch, &swatch);
    const GfxColor fill{bytes[0], bytes[1], bytes[2]};
    GfxSetForeColor(&fill);
    GfxFillRect(&swatch);
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    GfxFrameRect(&swatch);
    return status;
}

StatusCode TMonitorSimulatorDialog::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    if (item != kItemCalculate) return kStatusOk;
    return Calculate();
}

StatusCode TMonitorSimulatorDialog::SettingsChanged() { return Calculate(); }

void TMonitorSimulatorDialog::ReadSettings()
{
    panel_.ReadControls();
    // Milliseconds, a whole number within 32 bits; a text that is no number
    // keeps the delay held.
    double delay = 0;
    if (ReadItemNumber(kItemDelay, UiNumberRange{INT32_MIN, INT32_MAX, true}, &delay) == kStatusOk)
        delay_ = static_cast<int32_t>(delay);
    // Rewritten only where the field does not already show the delay held: after "abc" with 200
    // held, it shows 200 again.
    if (!ItemShowsNumber(kItemDelay, delay_)) SetItemTextF(kItemDelay, "%d", static_cast<int>(delay_));
}

StatusCode TMonitorSimulatorDialog::ShowSimulation(double* xyz)
{
    ColorValue simulated{};
    StatusCode status = simulator_.Simulate(rgb_, kColorXYZ, &simulated);
    if (status != kStatusOk) return status;
    double lab[3] = {};
    status = ColorConvertCIE(kColorXYZ, simulated.values, kColorLab, lab);
    CLocaleScope cLocale;
    const double* v = simulated.values;
    SetItemTextF(kItemXyz, "%.2f %.2f %.2f", v[0], v[1], v[2]);
    // A failed Lab conversion still leaves XYZ shown and copied out; the Lab field keeps its
    // former text and the caller gets the failure.
    if (status == kStatusOk) SetItemTextF(kItemLab, "%.2f %.2f %.2f", lab[0], lab[1], lab[2]);
    std::copy_n(v, 3, xyz);
    return status;
}

StatusCode TMonitorSimulatorDialog::Calculate()
{
    ReadSettings();
    double rgb[3] = {};
    if (GetItemNumber(kItemRgb, 3, rgb) != kStatusOk) return kStatusIllegalArgument;
    // Drive values run from 0 to 255: one beyond them is limited to them,
    // and the field then shows the values taken.
    const UiNumberRange drive{0, 255, false};
    bool limited = false;
    for (double& value : rgb) {
        // Fractions are allowed here: "300 12.5 -4" becomes 255, 12.5 and 0, and the field is
        // rewritten because two values changed.
        const double taken = drive.Limit(value);
        limited = limited || taken != value;
        value = taken;
    }
    if (limited) SetItemNumber(kItemRgb, 3, rgb, "%g");
    std::copy_n(rgb, 3, rgb_);
    InvalidateItem(kItemSwatch);
    double xyz[3];
    return ShowSimulation(xyz);
}

StatusCode TMonitorSimulatorDialog::SimulateColor(const ColorValue& color, double* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    std::copy_n(color.values, kColorValueChannels, rgb_);
    uint8_t bytes[3] = {};
    StatusCode status = ColorEncode8(kColorRGB, rgb_, bytes);
    if (status != kStatusOk) return status;
    // The field shows 8-bit values, while rgb_ keeps the colour as it was given and the simulation
    // below uses that.
    SetItemTextF(kItemRgb, "%d %d %d", bytes[0], bytes[1], bytes[2]);
    ReadSettings();
    InvalidateItem(kItemSwatch);
    // WaitPumping returns at once for a delay of 0, so this call is what lets the swatch be
    // painted in that case.
    SysPumpMessages();
    WaitPumping(delay_);
    double xyz[3];
    status = ShowSimulation(xyz);
    if (status != kStatusOk) return status;
    // Converted into a local array first, so out stays untouched when the conversion fails.
    double result[3] = {};
    status = ColorConvertCIE(kColorXYZ, xyz, color.type, result);
    if (status != kStatusOk) return status;
    std::copy_n(result, 3, out);
    return kStatusOk;
}
