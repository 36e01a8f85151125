#include "measuring/Dialogs/StripDialogs.h"

#include "colordata/DataSet/MeasuredCharts.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Dialogs/StripReplies.h"
#include "measuring/KeloMeasuring.h"
#include "measuring/Library/HostUi.h"

#include <cstring>
#include <string>

namespace {

// The answers the set-ups only wait for: what they say does not matter.
constexpr int32_t kSetupReplySize = 254;
// A "*" wait reads everything up to the instrument's star.
constexpr int32_t kStarWaitSize = 10000;
// The DTP51 confirms its strip definition within a few half seconds.
constexpr int kDefinitionChecks = 6;
constexpr uint32_t kDefinitionCheckPauseMs = 500;
// The calibration answer is awaited at most this many times.
constexpr int kCalibrationReads = 10;

StatusCode SendAndReply(TDevice& device, const char* command)
{
    const StatusCode status = device.SendCommand(command);
    if (status != kStatusOk) return status;
    char reply[kSetupReplySize];
    device.ReadReply(reply, sizeof reply);
    return kStatusOk;
}

StatusCode SendAndWaitForStar(TDevice& device, const char* command)
{
    const StatusCode status = device.SendCommand(command);
    if (status == kStatusOk) device.ReadUntil(nullptr, "*", kStarWaitSize);
    return status;
}

// The language text with its one "%s" replaced by the value.
std::string WithText(int32_t textId, const char* value)
{
    std::string text = LangGetString(textId);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

} // namespace

// ---- TReadStripDialog -------------------------------------------------------

TReadStripDialog::TReadStripDialog() : TMeasureDialog(kTextMeasurePromptStart)
{
    SetDialogNumber(kStripDialogTemplate);
    SetHideFlags(kMeasureHideSetup | kMeasureHideStop | kMeasureHideStart);
}

void TReadStripDialog::SetStripItems(int16_t dialogNumber)
{
    if (dialogNumber_ != dialogNumber) return;
    SetItemText(kMeasureItemStart, "Start");
    SetItemText(kMeasureItemStop, "Stop");
    SetItemText(kMeasureItemSetup, "Setup");
    // The picture is a control of its own, so that it is painted over the
    // plate rather than as the dialog's background under it.
    stripPicture_.Attach(this, kStripItemPicture);
    stripPicture_.LoadResource(kStripPicture);
}


void TReadStripDialog::PlateOnFrame(int16_t dialogNumber, int16_t frameItem)
{
    // The plate lies under the template's frame; the picture's item comes
    // after the frame in number, so the frame is named before the plate is
    // made.
    if (dialogNumber_ == dialogNumber) lastItem_ = frameItem;
}

StatusCode TReadStripDialog::OnInitDialog()
{
    PlateOnFrame(kStripDialogTemplate, kStripItemFrame);
    const StatusCode status = TMeasureDialog::OnInitDialog();
    if (status == kStatusOk) SetStripItems(kStripDialogTemplate);
    return status;
}

StatusCode TReadStripDialog::ShowPatch(int32_t index)
{
    const StatusCode status = TMeasureDialog::ShowPatch(index);
    if (index < chartCount_) {
        char label[10] = {};
        GetPatchLabel(index, label, sizeof label);
        StripNameFromLabel(label);
        SetItemText(kMeasureItemInfo, WithText(kTextReadStrip, label).c_str());
    }
    return status;
}

StatusCode TReadStripDialog::StoreCurrentPatch() { return ReadStrip(chart_, current_); }

void TReadStripDialog::NextPatch() { current_ = static_cast<int16_t>(current_ + GetRowLength()); }

void TReadStripDialog::ReturnToPatch(int32_t index) { TMeasureDialog::ReturnToPatch(index - index % GetRowLength()); }

StatusCode TReadStripDialog::ItemHit(TKelEvent* event, int16_t item)
{
    // A strip's arrows move by whole strips and leave the run as it is.
    if (item == kMeasureItemRowBack) return MoveBy(-GetRowLength());
    if (item == kMeasureItemRowForward) return MoveBy(GetRowLength());
    return TMeasureDialog::ItemHit(event, item);
}

void TReadStripDialog::ShowRepeatPrompt() { SetItemTextId(kMeasureItemInfo, kTextRemeasureStrip); }

StatusCode TReadStripDialog::ReadStrip(ColorDataSet*, int32_t) { return kStatusNotDefined; }

// ---- TReadDTP51Dialog -------------------------------------------------------

TReadDTP51Dialog::TReadDTP51Dialog() = default;

int32_t TReadDTP51Dialog::MaxStripPatches() const { return kDTP51MaxStripPatches; }

StatusCode TReadDTP51Dialog::PrepareMeasurement()
{
    if (reference_ == nullptr) return kStatusNoObject;
    const bool wedge = DataSetIsMediaWedge(reference_);
    SetWedgeMode(wedge);
    if (wedge) {
        extraPatches_ = 0;
        // A wedge strip holds the wedge's share of one chart row; a chart
        // without a row length, or a wedge shorter than the row, still
        // advances by one patch per strip.
        const int32_t chartRow = rowLength_ < 1 ? 1 : rowLength_;
        const int32_t perStrip = DataSetGetCount(reference_) / chartRow;
        rowLength_ = static_cast<int16_t>(perStrip < 1 ? 1 : perStrip);
    }
    // A count the definition's digits cannot carry would define another
    // strip than the chart's.
    if (StripPatches() > MaxStripPatches()) return kStatusIllegalArgument;
    return kStatusOk;
}

StatusCode TReadDTP51Dialog::FinishSetup(StatusCode status)
{
    if (status == kStatusOk) return device_->Flush();
    device_->Close();
    return status;
}

StatusCode TReadDTP51Dialog::InitInstrument()
{
    const StatusCode base = TMeasureDialog::InitInstrument();
    if (base != kStatusOk || device_ == nullptr) return base;
    TDevice& device = *device_;
    StatusCode status = kStatusOk;
    for (const char* command : {"000ECF\r", "0105CF\r", "0106CF\r", "0207CF\r", "0008CF\r", "0009CF\r", "010ACF\r",
                                "000BCF\r"})
        if (status == kStatusOk) status = SendAndReply(device, command);
    if (status == kStatusOk) status = SendAndWaitForStar(device, "0100DS\r");
    char command[128];
    if (status == kStatusOk) status = StripDTP51Definition(StripPatches(), command, sizeof command);
    if (status == kStatusOk) status = SendAndReply(device, command);
    if (status == kStatusOk) status = SendAndWaitForStar(device, "00DP\r");
    if (status == kStatusOk) status = StripDTP51Fill(StripPatches(), command, sizeof command);
    if (status == kStatusOk) status = SendAndReply(device, command);
    if (status == kStatusOk) status = SendAndReply(device, "010ECF\r");
    if (status == kStatusOk) status = SendAndReply(device, "1PK\r");
    if (status != kStatusOk) return FinishSetup(status);
    // The instrument normally answers with the strip name it was given. A
    // unit whose firmware answers in another form still reads the strip it
    // was sent, so an unconfirmed name is only noted in the log.
    bool confirmed = false;
    char answer[kSetupReplySize] = {};
    for (int check = 0; check < kDefinitionChecks && status == kStatusOk && !confirmed; ++check) {
        MeasureClockSleep(kDefinitionCheckPauseMs);
        status = device.SendCommand("0705RL\r");
        if (status != kStatusOk) break;
        std::memset(answer, 0, sizeof answer);
        device.ReadReply(answer, sizeof answer);
        confirmed = std::strncmp(answer, kDTP51StripName, std::strlen(kDTP51StripName)) == 0;
        if (!confirmed) status = SendAndReply(device, "3PK\r");
    }
    if (status == kStatusOk && !confirmed)
        LogPrintf(0, "DTP51: the instrument did not confirm the strip name %s; its last answer was \"%s\".\n",
                  kDTP51StripName, answer);
    return FinishSetup(status);
}

StatusCode TReadDTP51Dialog::ReadColor(ColorValue* color)
{
    double lab[3] = {};
    const StatusCode status = StripParseDTP51Line(reply_, lab);
    if (status != kStatusOk || color == nullptr) return status;
    for (int c = 0; c < 3; ++c) color->values[c] = lab[c];
    color->type = kColorLab;
    return kStatusOk;
}

StatusCode TReadDTP51Dialog::ReadLine()
{
    if (device_ == nullptr) return kStatusDeviceNotFound;
    reply_[0] = '\0';
    return device_->ReadUntil(reply_, "\r", static_cast<int32_t>(sizeof reply_));
}

StatusCode TReadDTP51Dialog::ReadStrip(ColorDataSet*, int32_t first)
{
    SetItemTextId(kMeasureItemInfo, kTextStripTransmitting);
    StatusCode status = device_ != nullptr ? StatusCode(kStatusOk) : StatusCode(kStatusDeviceNotFound);
    ColorValue leading{}, trailing{};
    if (extraPatches_ > 0) {
        if (status == kStatusOk) status = ReadLine();
        if (status == kStatusOk) status = ReadColor(&leading);
        // The instrument refuses a strip it could not read with "<".
        if (status != kStatusOk && std::strchr(reply_, '<') != nullptr) status = kStatusCancelled;
    }
    for (int32_t i = 0; i < GetRowLength() && status == kStatusOk; ++i) {
        status = ReadLine();
        // The last strip may be longer than the chart: its values are read
        // and dropped.
        if (status != kStatusOk || first + i >= chartCount_) continue;
        status = StorePatch(first + i);
        if (status == kStatusOk) TBasicColorDlg::DrawPatch(DisplayIndexOf(first + i));
    }
    if (status == kStatusOk && extraPatches_ > 1) {
        status = ReadLine();
        if (status == kStatusOk) status = ReadColor(&trailing);
        if (status == kStatusOk && ColorDistance(leading.values, trailing.values) > kStripWhiteTolerance)
            status = kStatusMeasuringError;
    }
    SetItemTextId(kMeasureItemInfo, kTextStripRead);
    if (status == kStatusOk) SysBeep(1);
    return status;
}

// ---- TReadDTP41Dialog -------------------------------------------------------

TReadDTP41Dialog::TReadDTP41Dialog() { SetDialogNumber(kDTP41DialogTemplate); }

int32_t TReadDTP41Dialog::MaxStripPatches() const { return kDTP41MaxStripPatches; }

StatusCode TReadDTP41Dialog::PrepareMeasurement()
{
    const StatusCode status = TReadDTP51Dialog::PrepareMeasurement();
    if (IsWedgeMode()) {
        patchHeight_ = 8.5;
        gapHeight_ = 1.0;
    }
    return status;
}

StatusCode TReadDTP41Dialog::OnInitDialog()
{
    PlateOnFrame(kDTP41DialogTemplate, kDTP41ItemFrame);
    const StatusCode status = TMeasureDialog::OnInitDialog();
    if (status == kStatusOk) SetStripItems(kDTP41DialogTemplate);
    return status;
}

StatusCode TReadDTP41Dialog::InitInstrument()
{
    const StatusCode base = TMeasureDialog::InitInstrument();
    if (base != kStatusOk || device_ == nullptr) return base;
    TDevice& device = *device_;
    const int32_t mode = device.GetMode();
    const bool transmission = mode == kMeasureTransmission || mode == kMeasureTransmissionSpectrum;
    // The Setup button calibrates the transmission model.
    ShowItem(kMeasureItemSetup, transmission);
    EnableItem(kMeasureItemSetup, transmission);
    StatusCode status = kStatusOk;
    for (const char* command :
         {"0105CF\r", "0106CF\r", "0207CF\r", "0008CF\r", "0009CF\r", "020ACF\r", "0010CF\r", "0012CF\r", "0113CF\r"})
        if (status == kStatusOk) status = SendAndReply(device, command);
    if (status == kStatusOk && chart_ == nullptr) status = kStatusColorIllegalArgument;
    if (status == kStatusOk) {
        if (DataSetGetColorSpace(chart_) == kColorSpkt) {
            status = SendAndReply(device, "0318CF\r");
        } else {
            status = SendAndReply(device, "0416CF\r");
            if (status == kStatusOk) status = SendAndReply(device, "0518CF\r");
        }
    }
    if (status != kStatusOk) return FinishSetup(status);
    StripReadHeight(DataSetGetAttribute(chart_, "KELDTP41_51PATCHHEIGHT", nullptr), &patchHeight_);
    StripReadHeight(DataSetGetAttribute(chart_, "KELDTP41_51GAPHEIGHT", nullptr), &gapHeight_);
    char command[64];
    status = StripDTP41Geometry(StripPatches(), patchHeight_, gapHeight_, transmission, command, sizeof command);
    if (status == kStatusOk) status = device.SendCommand(command);
    if (status == kStatusOk) {
        char reply[kSetupReplySize];
        device.ReadReply(reply, sizeof reply);
        device.ReadReply(reply, sizeof reply);
    }
    return FinishSetup(status);
}

void TReadDTP41Dialog::RunSetup()
{
    if (MeasureUiMessageBox(LangGetString(kTextFeedCalibrationStrip), kMeasureBoxOkCancel) != kStatusOk) return;
    SetItemTextId(kMeasureItemInfo, kTextCalibrating);
    if (device_ == nullptr || device_->SendCommand("00CT\r") != kStatusOk) return;
    for (int attempt = 0; attempt < kCalibrationReads; ++attempt) {
        char answer[kSetupReplySize] = {};
        if (device_->ReadUntil(answer, ">", sizeof answer) != kStatusOk) continue;
        if (std::strstr(answer, "<00>") != nullptr) ShowPatch(current_);
        else SetItemTextId(kMeasureItemInfo, kTextCalibrationFailed);
        char line[kSetupReplySize];
        if (device_->ReadUntil(line, "\r", sizeof line) == kStatusOk) break;
    }
}

StatusCode TReadDTP41Dialog::ReadColor(ColorValue* color)
{
    double xyz[3] = {};
    const StatusCode status = StripParseDTP41Xyz(reply_, xyz);
    if (status != kStatusOk || color == nullptr) return status;
    ColorConvertCIE(kColorXYZ, xyz, kColorLab, color->values);
    color->type = kColorLab;
    return kStatusOk;
}

StatusCode TReadDTP41Dialog::ReadSpectrum(Spectrum* spectrum) { return StripParseDTP41Spectrum(reply_, spectrum); }

StatusCode TReadDTP41Dialog::ReadStrip(ColorDataSet* chart, int32_t first)
{
    const StatusCode status = TReadDTP51Dialog::ReadStrip(chart, first);
    // The DTP41 closes each strip with a line of its own.
    if (status == kStatusOk && device_ != nullptr) {
        char line[1000];
        device_->ReadUntil(line, "\r", sizeof line);
    }
    return status;
}
