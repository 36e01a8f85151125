// The Visora QP4 driver and its module. A reply that cannot be read ends
// the step with the read's status: nothing is judged from a stale buffer.
#include "measuring/Visora/QP4Device.h"

#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Devices/DriverModuleInterface.h"
#include "measuring/Library/HostUi.h"

#include <cstring>

namespace {

// Runs a command and prompt dialogue over the serial port. Open waits until the instrument is
// ready and keeps its settings, which later choose the illuminant and observer in GetColor. A
// measurement is requested by AfterOpen, Trigger or IsEventPending, and triggered_ notes that a
// request is outstanding. IsEventPending consumes the trigger answer; once it reports a taken
// measurement, GetSpectrum or GetColor has to read the spectral lines that follow. Prompts are
// read away between exchanges so that a leftover ">" does not end or spoil the next reply.
constexpr int32_t kMessageCalibrate = 970120;
constexpr int32_t kMessageIlluminant = 970121;
constexpr uint32_t kPromptTimeoutMs = 1000;
constexpr uint32_t kReplyTimeoutMs = 10000;
constexpr uint32_t kIdentifyTimeoutMs = 20000;
constexpr int32_t kLineSize = 255;
constexpr int32_t kPromptSize = 1000;
constexpr int32_t kIdentitySize = 100;
constexpr const char* kModuleName = "DeviceVisoraQP4";

// Open lets only codes 0 to 5 through, so after a successful Open the default stands for code 2.
const Spectrum* IlluminantOf(int32_t code)
{
    switch (code) {
    case 0: return &kIlluminantA;
    case 1: return &kIlluminantC;
    case 3: return &kIlluminantD55;
    case 4: return &kIlluminantD65;
    case 5: return &kIlluminantD75;
    default: return &kIlluminantD50;
    }
}

bool SupportedIlluminant(int32_t code)
{
    return code >= 0 && code <= 5;
}

} // namespace

TQP4Device::TQP4Device(const char* moduleName) : TSerialDevice(moduleName)
{
    kind_ = kDeviceKindSpot;
}

StatusCode TQP4Device::CheckMode(int32_t mode)
{
    return mode == kMeasureReflectance || mode == kMeasureReflectanceSpectrum ? StatusCode{kStatusOk}
                                                                              : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TQP4Device::Open(int32_t mode, int32_t value)
{
    StatusCode status = TSerialDevice::Open(mode, value);
    if (status == kStatusOk) status = OpenPort(port_, static_cast<int16_t>(value), nullptr, nullptr, 0.0f, 1.0f);
    if (status == kStatusOk) status = WaitReady();
    if (status == kStatusOk) status = ReadSettings(settings_, nullptr);
    // The user is asked to change the illuminant on the instrument, and the settings are read
    // again after each confirmation. A cancel comes back as a status other than OK, which ends the
    // loop and closes the port below.
    while (status == kStatusOk && !SupportedIlluminant(settings_[kQP4SettingIlluminant])) {
        status = MeasureUiMessageBox(LangGetString(kMessageIlluminant), kMeasureBoxOkCancel);
        WaitPrompt(port_);
        if (status == kStatusOk) status = ReadSettings(settings_, nullptr);
    }
    if (status == kStatusOk) {
        PortDrain(port_);
    } else {
        PortClose(port_);
        value_ = -1;
    }
    triggered_ = false;
    return status;
}

StatusCode TQP4Device::Close()
{
    PortClose(port_);
    return TSerialDevice::Close();
}

void TQP4Device::WaitPrompt(SerialPort* port)
{
    // The result is dropped on purpose: a prompt that does not arrive within the second is no
    // error, and the next real exchange reports a dead line.
    if (port != nullptr) PortReadUntil(port, kPromptTimeoutMs, ">", kPromptSize, nullptr, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TQP4Device::WaitReady()
{
    // Asks for the status until it says ready, an exchange fails or the user cancels. ReadReply
    // stops at the line feed, so the prompt behind it is read separately, before the next "S" can
    // be sent.
    for (;;) {
        char line[kLineSize] = {};
        StatusCode status = SendCommand("S\r");
        if (status == kStatusOk) status = ReadReply(line, kLineSize);
        if (status != kStatusOk) return status;
        WaitPrompt(port_);
        if (QP4StatusReady(line)) return kStatusOk;
        status = MeasureUiMessageBox(LangGetString(kMessageCalibrate), kMeasureBoxOkCancel);
        if (status != kStatusOk) return status;
    }
}

StatusCode TQP4Device::ReadSettings(int32_t values[kQP4SettingCount], std::string* text)
{
    if (port_ == nullptr) return kStatusDeviceNotFound;
    char reply[kLineSize] = {};
    StatusCode status = SendCommand("GETS\r");
    if (status == kStatusOk)
        status = PortReadUntil(port_, kReplyTimeoutMs, ">", kLineSize, reply, nullptr, nullptr, 0.0f, 1.0f);
    if (status != kStatusOk) return status;
    // The prompt ends the reply; it is no setting.
    char* prompt = std::strrchr(reply, '>');
    // Left in place, a prompt on a line of its own would count as one more piece and could be
    // taken for the text after the 14 numbers.
    if (prompt != nullptr) *prompt = '\0';
    return QP4ParseSettings(reply, values, text);
}

bool TQP4Device::IsEventPending()
{
    if (port_ == nullptr) return false;
    // A line that went away is news: the read-out then says so.
    if (ReopenLostLine() != kStatusOk) return true;
    // Repeated polls send "T" only while no request is outstanding; otherwise each poll would
    // start another measurement.
    if (!triggered_) {
        WaitPrompt(port_);
        if (WaitReady() != kStatusOk || SendCommand("T\r") != kStatusOk) return LineLost();
        triggered_ = true;
    }
    char line[kLineSize] = {};
    // The peek comes first so that a poll with nothing received returns quickly instead of waiting
    // in ReadReply for up to 10 s.
    if (!PortPeek(port_) || ReadReply(line, kLineSize) != kStatusOk) return LineLost();
    switch (QP4ParseTrigger(line)) {
    // Neither the prompt nor triggered_ is touched here: the spectral lines are next on the port
    // and belong to GetSpectrum, which clears the flag.
    case QP4TriggerAnswer::kTaken: return true;
    case QP4TriggerAnswer::kFailed:
        WaitPrompt(port_);
        // The status can be ignored, because with triggered_ false the next poll calls WaitReady
        // again before it sends "T".
        WaitReady();
        triggered_ = false;
        return false;
    default:
        WaitPrompt(port_);
        triggered_ = false;
        return false;
    }
}

StatusCode TQP4Device::SendCommand(const char* command)
{
    if (port_ == nullptr) return kStatusDeviceNotFound;
    return PortWriteText(port_, command);
}

StatusCode TQP4Device::ReadReply(char* buffer, int32_t size)
{
    if (port_ == nullptr) return kStatusDeviceNotFound;
    return PortReadUntil(port_, kReplyTimeoutMs, "\n", size, buffer, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TQP4Device::Trigger()
{
    StatusCode status = ReopenLostLine();
    // Unlike IsEventPending, this sends the request without checking first that the instrument is
    // ready.
    if (status == kStatusOk) status = SendCommand("T\r");
    if (status == kStatusOk) triggered_ = true;
    return status;
}

StatusCode TQP4Device::GetSpectrum(Spectrum* spectrum)
{
    if (spectrum == nullptr) return kStatusIllegalArgument;
    // Cleared before the first read, so that after a failed read-out too the next poll requests a
    // new measurement.
    triggered_ = false;
    double raw[kQP4RawBands] = {};
    int32_t filled = 0;
    for (int32_t line = 0; line < kQP4SpectralLines; ++line) {
        char text[kLineSize] = {};
        const int32_t count = QP4SpectralLineCount(line);
        // The values go in at offsets 0, 6, 12 and so on up to 36, which fills the 40 raw bands
        // exactly. They stay in the local array until all seven lines are good, so a broken reply
        // leaves rawSpectrum_ as it was.
        if (ReadReply(text, kLineSize) != kStatusOk || !QP4ParseSpectralLine(text, count, raw + filled))
            return LostOr(kStatusMeasureTransmission);
        filled += count;
    }
    std::memcpy(rawSpectrum_, raw, sizeof raw);
    char last[kLineSize] = {};
    // One more line follows the seven spectral ones. Its content is not used, but it has to be
    // read so that the prompt is next.
    const StatusCode status = ReadReply(last, kLineSize);
    if (status != kStatusOk) return status;
    WaitPrompt(port_);
    // The first two raw bands are skipped: band 0 comes from rawSpectrum_[2], and a raw 50 becomes
    // 0.5. With 40 raw bands, kSpectrumBands may be at most 38.
    for (int i = 0; i < kSpectrumBands; ++i) (*spectrum)[i] = rawSpectrum_[i + 2] * 0.01;
    if (beep_ != 0) SysBeep(1);
    return kStatusOk;
}

StatusCode TQP4Device::GetColor(ColorDataType space, ColorValue* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    Spectrum spectrum{};
    // This takes the spectral lines off the port, so one measurement serves either GetColor or
    // GetSpectrum, not both.
    StatusCode status = GetSpectrum(&spectrum);
    if (status != kStatusOk) return status;
    // The colour under the instrument's own light, not adapted to D50.
    const SpectralObserver* observer =
        settings_[kQP4SettingObserver] == 1 ? &kObserver10Degree : &kObserver2Degree;
    double triple[3] = {};
    status = SpectrumToColor(&spectrum, IlluminantOf(settings_[kQP4SettingIlluminant]), observer, space, triple);
    if (status != kStatusOk) return status;
    // The whole array is cleared first, so that no old numbers stay behind the three that are set.
    std::memset(color->values, 0, sizeof color->values);
    std::memcpy(color->values, triple, sizeof triple);
    color->type = space;
    return kStatusOk;
}

StatusCode TQP4Device::AfterOpen()
{
    return Trigger();
}

StatusCode TQP4Device::Identify(SerialPort* record, DeviceProgressCallback progress, void* user, float fromFraction,
                                float toFraction)
{
    if (record == nullptr) return kStatusDeviceNotFound;
    // Works on the port passed in; SendCommand and ReadReply go to port_ and so cannot be used
    // here. Waiting, draining and waiting again removes output still on its way, so that the reply
    // to "R" is read from its start.
    WaitPrompt(record);
    PortDrain(record);
    WaitPrompt(record);
    char reply[kIdentitySize] = {};
    StatusCode status = PortWriteText(record, "R\r");
    if (status == kStatusOk)
        status = PortReadUntil(record, kIdentifyTimeoutMs, ">", kIdentitySize, reply, progress, user, fromFraction,
                               toFraction);
    if (status != kStatusOk) return status;
    if (!QP4IdentificationOk(reply)) return kStatusDeviceNotSupported;
    PortDrain(record);
    WaitPrompt(record);
    return kStatusOk;
}

void* QP4MakeModuleInterface(const char* name)
{
    static const DriverModuleRow kRows[] = {{kModuleName, "Visora QP4", "MeasureDialog"}};
    return DriverMakeModuleInterface<TDriverModuleInterface<TQP4Device>>(name, kRows);
}
