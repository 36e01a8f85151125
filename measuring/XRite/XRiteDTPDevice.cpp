// The Digital Swatchbook and 528/530 drivers. Both pick up the text the
// instrument sends after a measurement in IsEventPending; the Swatchbook is
// then asked for its values with its own commands, the 528/530 values are
// read from the kept text.
#include "measuring/XRite/XRiteDTPDevice.h"

#include "foundation/System/SysUtils.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Library/HostUi.h"
#include "measuring/XRite/XRiteColor.h"
#include "measuring/XRite/XRiteDevice.h"

#include <cstring>

namespace {

// Drives spot instruments over a serial port in a poll-then-read cycle. Open configures the
// instrument, IsEventPending collects into text_ whatever arrives up to the prompt, and a later
// GetColor or GetSpectrum works from that kept text. For the Swatchbook the text only proves that
// a measurement took place, and the values come from a fresh exchange; for the 528/530 the text is
// itself the result. Both read-outs therefore depend on a preceding IsEventPending, and both give
// up when the line is lost.
constexpr int32_t kAnswerSize = 1024;
// The Swatchbook needs a pause before each command and each answer.
constexpr uint32_t kSwatchbookPauseMs = 50;

bool HasOpenPort(SerialPort* port)
{
    return port != nullptr && port->handle >= 0;
}

} // namespace

// TXRiteDTPDevice -------------------------------------------------------

TXRiteDTPDevice::TXRiteDTPDevice(const char* moduleName) : TSerialDevice(moduleName)
{
    kind_ = kDeviceKindSpot;
}

StatusCode TXRiteDTPDevice::CheckMode(int32_t mode)
{
    return mode == kMeasureReflectance || mode == kMeasureReflectanceSpectrum ? StatusCode{kStatusOk}
                                                                               : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TXRiteDTPDevice::Open(int32_t mode, int32_t value)
{
    StatusCode status = TSerialDevice::Open(mode, value);
    // The value given to Open is the port number, narrowed to 16 bits. Whichever of the two steps
    // fails, the caller sees kStatusCommunication and not the original status.
    if (status == kStatusOk) status = OpenPort(port_, static_cast<int16_t>(value), nullptr, nullptr, 0.0f, 1.0f);
    if (status != kStatusOk) return kStatusCommunication;
    Flush();
    return kStatusOk;
}

StatusCode TXRiteDTPDevice::Close()
{
    PortClose(port_);
    return TSerialDevice::Close();
}

bool TXRiteDTPDevice::IsEventPending()
{
    if (port_ == nullptr) return false;
    // A line that went away is news: the read-out then says so.
    if (ReopenLostLine() != kStatusOk) return true;
    // With nothing to read, the result is true only when the line was lost, so a polling caller
    // stops waiting and learns of the loss from the read-out.
    if (!HasOpenPort(port_) || !PortPeek(port_)) return LineLost();
    // The size passed is the whole of text_, including room for the NUL. ReadReply is virtual, so
    // the Swatchbook's pause applies here too, and it can block up to kXRiteReplyTimeoutMs when
    // text has started but no '>' follows.
    if (ReadReply(text_.data(), kTextSize + 1) != kStatusOk) {
        // A broken answer is not kept as a result.
        text_[0] = '\0';
        return LineLost();
    }
    return IsDataReply();
}

StatusCode TXRiteDTPDevice::ReadReply(char* buffer, int32_t size)
{
    return ReadUntil(buffer, ">", size);
}

StatusCode TXRiteDTPDevice::ReadUntil(char* buffer, const char* terminator, int32_t size)
{
    if (port_ == nullptr) return kStatusDeviceNotFound;
    return PortReadUntil(port_, kXRiteReplyTimeoutMs, terminator, size, buffer, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TXRiteDTPDevice::SendCommand(const char* command)
{
    if (port_ == nullptr) return kStatusDeviceNotFound;
    return PortWriteText(port_, command);
}

StatusCode TXRiteDTPDevice::Identify(SerialPort* record, DeviceProgressCallback progress, void* user,
                                     float fromFraction, float toFraction)
{
    // The search passes its own record; a call with null asks the port this device already holds.
    if (record == nullptr) record = port_;
    if (record == nullptr) return kStatusDeviceNotFound;
    char answer[kAnswerSize];
    StatusCode status = PortWriteText(record, "SV\r");
    if (status == kStatusOk)
        status = PortReadUntil(record, kXRiteReplyTimeoutMs, ">", sizeof answer, answer, progress, user, fromFraction,
                               toFraction);
    if (status != kStatusOk) return status;
    // The port counts as found only if the model recognised in the answer is exactly this module.
    // A DTP41 answering a Swatchbook search gives kStatusDeviceNotFound, even though it is a known
    // instrument.
    const char* model = XRiteDtpModel(answer);
    return model != nullptr && std::strcmp(model, moduleName_) == 0 ? StatusCode{kStatusOk}
                                                                      : StatusCode{kStatusDeviceNotFound};
}

StatusCode TXRiteDTPDevice::SendBeep(bool flag)
{
    // The returned status is that of the sending alone. A missing prompt afterwards is not
    // reported.
    const StatusCode status = SendCommand(flag ? "1BP\r" : "BP\r");
    ReadPromptAndDrain();
    return status;
}

void TXRiteDTPDevice::ReadPromptAndDrain()
{
    // The prompt is only waited for; what comes before it does not matter.
    char discarded[kAnswerSize];
    ReadReply(discarded, sizeof discarded);
    PortDrain(port_);
}

bool TXRiteDTPDevice::IsDataReply()
{
    // A bare "<00>" is an acknowledgement without values and is no event. Text with more in it,
    // such as "L* 50,1 a* 2,0 b* 3,0 <00>", differs from it and counts.
    return text_[0] != '\0' && std::strcmp(text_.data(), "<00>") != 0;
}

StatusCode TXRiteDTPDevice::ParseLab(const char* text, ColorDataType space, ColorValue* color)
{
    double lab[3] = {};
    // XRiteReadThreeNumbers fills lab only when all three numbers were read, so a partial Lab
    // never reaches the conversion.
    StatusCode status = XRiteReadThreeNumbers(text, lab);
    if (status == kStatusOk) status = XRiteStoreColor(kColorLab, lab, space, color);
    return status;
}

// TXRiteDTP22Device -----------------------------------------------------

StatusCode TXRiteDTP22Device::Open(int32_t mode, int32_t value)
{
    StatusCode status = TXRiteDTPDevice::Open(mode, value);
    if (status == kStatusOk) {
        char answer[kAnswerSize];
        // The answer's content is not examined; receiving one is enough. The half-second pause
        // follows only a successful exchange, and the Flush after it clears what arrived
        // meanwhile, so that it is not taken for a measurement.
        status = XRiteExchange(*this, "5CRI\r", answer, sizeof answer);
        if (status == kStatusOk) MeasureClockSleep(500);
        if (status != kStatusOk) {
            PortClose(port_);
            status = kStatusCommunication;
        } else {
            Flush();
        }
    }
    // Reached on success and on failure alike, so the arrow cursor is set whatever the outcome.
    MeasureUiCursorSetArrow();
    return status;
}

StatusCode TXRiteDTP22Device::SendCommand(const char* command)
{
    MeasureClockSleep(kSwatchbookPauseMs);
    return TXRiteDTPDevice::SendCommand(command);
}

StatusCode TXRiteDTP22Device::ReadReply(char* buffer, int32_t size)
{
    MeasureClockSleep(kSwatchbookPauseMs);
    return TXRiteDTPDevice::ReadReply(buffer, size);
}

bool TXRiteDTP22Device::IsDataReply()
{
    // Unlike the base class, a bare "<00>" counts here, because the text is only the signal that a
    // measurement was made; the values are requested later.
    return text_[0] != '\0';
}

StatusCode TXRiteDTP22Device::CheckReadOut()
{
    // The line is checked before the text, since text_ may still hold an earlier answer after the
    // port has gone.
    if (!HasOpenPort(port_) || LineLost()) return LostOr(kStatusCommunication);
    // Only a status message of the instrument means a measurement to ask for.
    if (std::strchr(text_.data(), '<') == nullptr) return kStatusCancelled;
    return kStatusOk;
}

StatusCode TXRiteDTP22Device::GetColor(ColorDataType space, ColorValue* color)
{
    StatusCode status = CheckReadOut();
    if (status != kStatusOk) return status;
    char answer[kAnswerSize];
    // This set-up command decides what the following "0SR" returns: three Lab numbers here,
    // wavelength and value pairs after "0620CF" in GetSpectrum. The drain between the two
    // exchanges keeps leftovers of the first answer out of the second.
    status = XRiteExchange(*this, "0120CF\r", answer, sizeof answer);
    PortDrain(port_);
    if (status == kStatusOk) status = XRiteExchange(*this, "0SR\r", answer, sizeof answer);
    if (status == kStatusOk) status = ParseLab(answer, space, color);
    PortDrain(port_);
    // The beep confirms a value that was read and converted, so a failed read-out stays silent.
    if (status == kStatusOk && beep_ != 0) SysBeep(1);
    return status;
}

StatusCode TXRiteDTP22Device::GetSpectrum(Spectrum* spectrum)
{
    StatusCode status = CheckReadOut();
    // The line and text checks run before the null test, so a lost line is reported even when
    // spectrum is null.
    if (status != kStatusOk) return status;
    if (spectrum == nullptr) return kStatusIllegalArgument;
    char answer[kAnswerSize];
    status = XRiteExchange(*this, "0620CF\r", answer, sizeof answer);
    PortDrain(port_);
    if (status == kStatusOk) status = XRiteExchange(*this, "0SR\r", answer, sizeof answer);
    // The pairs are parsed from one answer, so all of them must fit into kAnswerSize bytes.
    if (status == kStatusOk) status = XRiteReadSpectrumPairs(answer, spectrum);
    if (status == kStatusOk && beep_ != 0) SysBeep(1);
    PortDrain(port_);
    return status;
}

// TXRiteDTP500Device ----------------------------------------------------

StatusCode TXRiteDTP500Device::Open(int32_t mode, int32_t value)
{
    StatusCode status = TXRiteDTPDevice::Open(mode, value);
    if (status != kStatusOk) return status;
    char answer[kAnswerSize];
    // The commands go out in this order, each waiting for its prompt before the next is sent. The
    // first one that fails closes the port, so no half-configured instrument stays open.
    for (const char* command :
         {"\r", "0105CF\r", "0004CF\r", "0106CF\r", "0007CF\r", "0008CF\r", "000FCF\r", "0416CF\r", "0518CF\r"}) {
        status = XRiteExchange(*this, command, answer, sizeof answer);
        if (status != kStatusOk) {
            PortClose(port_);
            return kStatusCommunication;
        }
    }
    PortDrain(port_);
    Flush();
    return kStatusOk;
}

StatusCode TXRiteDTP500Device::GetColor(ColorDataType space, ColorValue* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    if (!HasOpenPort(port_) || LineLost()) return LostOr(kStatusCommunication);
    double lab[3] = {};
    // No command is sent: the values come from text_, which stays as it is until IsEventPending
    // reads again. Calling GetColor and then GetSpectrum thus evaluates the same measurement.
    StatusCode status = XRiteRead500Lab(text_.data(), lab);
    if (status == kStatusOk) status = XRiteStoreColor(kColorLab, lab, space, color);
    PortDrain(port_);
    return status;
}

StatusCode TXRiteDTP500Device::GetSpectrum(Spectrum* spectrum)
{
    if (spectrum == nullptr) return kStatusIllegalArgument;
    if (!HasOpenPort(port_) || LineLost()) return LostOr(kStatusCommunication);
    return XRiteRead500Spectrum(text_.data(), spectrum);
}
