// The USB monitor colorimeter: opening with its set-up commands and the dark
// calibration prompt, and the XYZ read-out scaled to the D50 white.
#include "measuring/XRite/DTP92USBDevice.h"

#include "foundation/Resources/Languages.h"
#include "measuring/Library/HostUi.h"
#include "measuring/XRite/XRiteColor.h"
#include "measuring/XRite/XRiteDevice.h"
#include "measuring/XRite/XRiteParse.h"

#include <new>

namespace {

// Measures light from a monitor through usb_, a connection object that may be null when its
// allocation failed, so the methods test it before use. Open connects, sends the set-up commands,
// has the user place the instrument and runs the dark calibration. After that Trigger asks for a
// reading, IsEventPending tells when data has come in, and GetColor reads the answer and scales it
// to D50. GetColor sends nothing itself, so a Trigger has to come first.
constexpr int32_t kMessagePlaceOnTable = 15800;
constexpr int32_t kMessageTooMuchLight = 15801;
// A dark reading above this means light reaches the sensor.
constexpr double kDarkLimit = 10.0;

} // namespace

TDTP92USBDevice::TDTP92USBDevice(const char* moduleName)
    : TDevice(moduleName), usb_(new (std::nothrow) TXDSIIIDTP92USBDevice())
{
}

StatusCode TDTP92USBDevice::CheckMode(int32_t mode)
{
    return mode == kMeasureEmission ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TDTP92USBDevice::Find(int16_t port, DeviceProgressCallback, void*, float, float)
{
    // Only port 0 is accepted. The connection is given up again on both paths, so a search leaves
    // nothing open.
    if (port != 0 || usb_ == nullptr || !usb_->Connect()) {
        if (usb_ != nullptr) usb_->Disconnect();
        return kStatusInstrumentNotFound;
    }
    usb_->Disconnect();
    return kStatusOk;
}

StatusCode TDTP92USBDevice::Open(int32_t mode, int32_t value)
{
    if (value != 0 || usb_ == nullptr) return kStatusInstrumentNotFound;
    if (!usb_->Connect()) {
        usb_->Disconnect();
        return kStatusInstrumentNotFound;
    }
    // The mode is checked after connecting, so a wrong mode takes the common failure path below,
    // which disconnects.
    StatusCode status = CheckMode(mode);
    // The commands go out in this order, and after the first failure the rest are skipped.
    for (const char* command : {"CE\r", "EFC\r", "0221CF\r", "0106CF\r", "0007CF\r"})
        if (status == kStatusOk) status = XRiteExchange(*this, command);
    if (status == kStatusOk) {
        Flush();
        status = MeasureUiMessageBox(LangGetString(kMessagePlaceOnTable), kMeasureBoxOkCancel);
        // A cancel leaves the connection as it is; the caller releases it.
        if (status != kStatusOk) return status;
        status = CalibrateEmission();
    }
    if (status != kStatusOk) {
        usb_->Disconnect();
        return status;
    }
    // Mode and port are recorded only after set-up and calibration have both succeeded.
    mode_ = kMeasureEmission;
    value_ = static_cast<int16_t>(value);
    return kStatusOk;
}

StatusCode TDTP92USBDevice::Close()
{
    if (usb_ != nullptr) usb_->Disconnect();
    return kStatusOk;
}

StatusCode TDTP92USBDevice::Flush()
{
    if (usb_ != nullptr) usb_->Clear();
    return kStatusOk;
}

StatusCode TDTP92USBDevice::SendCommand(const char* command)
{
    if (usb_ == nullptr) return kStatusSerialError;
    // The clearing comes before the send, because afterwards it could drop the reply to this very
    // command. An earlier answer not yet read is lost with each new command.
    usb_->Clear();
    return usb_->Send(command) ? StatusCode{kStatusOk} : StatusCode{kStatusSerialError};
}

StatusCode TDTP92USBDevice::ReadReply(char* buffer, int32_t size)
{
    return ReadUntil(buffer, ">", size);
}

StatusCode TDTP92USBDevice::ReadUntil(char* buffer, const char* terminator, int32_t size)
{
    if (usb_ == nullptr) return kStatusSerialTimeout;
    return usb_->ReadUntil(buffer, size, terminator, kXRiteReplyTimeoutMs);
}

StatusCode TDTP92USBDevice::CalibrateEmission()
{
    char answer[kXRiteAnswerSize];
    double dark[3] = {};
    StatusCode status = XRiteExchange(*this, "00201RM\r", answer, sizeof answer);
    if (status == kStatusOk) status = XRiteReadLabelledXYZ(answer, true, false, dark);
    // Only the first of the three values is compared: 10.0 passes silently, 10.1 brings up the
    // message. Confirming goes on to "CB" without a new dark reading, while a cancel skips it and
    // makes Open fail.
    if (status == kStatusOk && dark[0] > kDarkLimit)
        status = MeasureUiMessageBox(LangGetString(kMessageTooMuchLight), kMeasureBoxOkCancel);
    if (status == kStatusOk) status = XRiteExchange(*this, "CB\r");
    // Runs after a failure or cancel too, so that no rest of a reply is left for the next
    // exchange.
    Flush();
    return status;
}

StatusCode TDTP92USBDevice::Calibrate()
{
    // The dark calibration belongs to Open, so a separate request is refused.
    return kStatusIllegalMeasureMode;
}

bool TDTP92USBDevice::IsEventPending()
{
    return usb_ != nullptr && usb_->HasData();
}

StatusCode TDTP92USBDevice::Trigger()
{
    // The same command as for the dark reading, but only sent: the answer stays on the connection
    // until GetColor reads it.
    return SendCommand("00201RM\r");
}

StatusCode TDTP92USBDevice::GetColor(ColorDataType space, ColorValue* color)
{
    char answer[kXRiteAnswerSize];
    double xyz[3] = {};
    StatusCode status = ReadReply(answer, sizeof answer);
    if (status == kStatusOk) status = XRiteReadLabelledXYZ(answer, false, true, xyz);
    if (status != kStatusOk) return status;
    // Scaling has to come before the store, which converts from XYZ to the requested space.
    XRiteScaleToD50(xyz);
    return XRiteStoreColor(kColorXYZ, xyz, space, color);
}

StatusCode TDTP92USBDevice::GetSpectrum(Spectrum*)
{
    // The instrument is read as three XYZ values, so there is no spectrum to give.
    return kStatusIllegalMeasureMode;
}
