// The X-Rite strip and spot driver: opening sequences by model, the search
// with its identification exchange, and the spot read-outs of the 938 and the
// serial DTP92.
#include "measuring/XRite/XRiteDevice.h"

#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Library/HostUi.h"
#include "measuring/XRite/XRiteColor.h"

#include <cstring>
#include <new>

namespace {

// Runs several instrument models through one class, choosing the behaviour by comparing
// moduleName_ with the library's constant names. Find may replace that name with the model that
// answered, and so decides which opening sequence, modes and read-out apply later. Open sets up
// the instrument and, for the DTP41 family, may create usb_; from then on sending, reading,
// polling and flushing go through USB, otherwise through port_. Trigger only starts a DTP92
// measurement, whose answer GetColor then reads.
bool Is(const char* module, const char* name)
{
    return module != nullptr && std::strcmp(module, name) == 0;
}

bool IsXRiteModule(const char* module)
{
    for (const char* name : {kXRiteDTP41, kXRiteDTP41T, kXRiteDTP51, kXRiteDTP938, kXRiteDTP92})
        if (Is(module, name)) return true;
    return false;
}

bool IsDtp41Family(const char* module)
{
    return Is(module, kXRiteDTP41) || Is(module, kXRiteDTP41T);
}

} // namespace

TXRiteDevice::TXRiteDevice(const char* moduleName) : TSerialDevice(moduleName)
{
    // The DTP92 matches neither test and keeps the kind set by the base class.
    if (Is(moduleName, kXRiteDTP938)) kind_ = kDeviceKindSpot;
    else if (Is(moduleName, kXRiteDTP51) || IsDtp41Family(moduleName)) kind_ = kDeviceKindStrip;
}

StatusCode TXRiteDevice::CheckMode(int32_t mode)
{
    bool accepted = false;
    switch (mode) {
    // Reflectance is open to each module in IsXRiteModule except the DTP92, which accepts emission
    // alone.
    case kMeasureReflectance: accepted = IsXRiteModule(moduleName_) && !Is(moduleName_, kXRiteDTP92); break;
    case kMeasureEmission: accepted = Is(moduleName_, kXRiteDTP92); break;
    case kMeasureTransmission:
    case kMeasureTransmissionSpectrum: accepted = Is(moduleName_, kXRiteDTP41T); break;
    case kMeasureReflectanceSpectrum: accepted = IsDtp41Family(moduleName_); break;
    default: break;
    }
    return accepted ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TXRiteDevice::Open(int32_t mode, int32_t value)
{
    // The steps build on each other: base class, model sequence, then a Flush that removes set-up
    // answers, so that IsEventPending does not take them for a measurement. Any failure is
    // reported as kStatusCommunication, whatever status OpenSequence returned.
    StatusCode status = TSerialDevice::Open(mode, value);
    if (status == kStatusOk) status = OpenSequence(mode, static_cast<int16_t>(value));
    if (status == kStatusOk) {
        Flush();
    } else {
        // With usb_ set, OpenSequence did not open the serial port, so there is none to close.
        if (usb_ == nullptr) PortClose(port_);
        status = kStatusCommunication;
    }
    MeasureUiCursorSetArrow();
    return status;
}

StatusCode XRiteExchange(TDevice& device, const char* command, char* answer, int32_t size)
{
    // For callers that need only the prompt and not the text. The size argument is then replaced
    // by that of the local buffer, so a larger value passed with a null answer does no harm.
    char own[kXRiteAnswerSize];
    if (answer == nullptr) {
        answer = own;
        size = sizeof own;
    }
    StatusCode status = device.SendCommand(command);
    if (status == kStatusOk) status = device.ReadReply(answer, size);
    return status;
}

StatusCode TXRiteDevice::OpenSequence(int32_t mode, int16_t value)
{
    const char* module = moduleName_;
    if (Is(module, kXRiteDTP92)) {
        StatusCode status = PortOpen(port_, value, 9600, false);
        // Once one exchange fails, the status test skips the remaining commands and that first
        // failure is returned.
        for (const char* command : {"005CRI\r", "EFC\r", "0106CF\r", "0207CF\r"})
            if (status == kStatusOk) status = XRiteExchange(*this, command);
        return status;
    }
    if (Is(module, kXRiteDTP938)) {
        StatusCode status = PortOpen(port_, value, 9600, false);
        // The 938 commands are sent without reading replies; fixed pauses of 500 and 8000 ms give
        // the instrument time instead. Opening this model therefore blocks for at least 8.5
        // seconds.
        if (status == kStatusOk) status = SendCommand("\r");
        if (status == kStatusOk) MeasureClockSleep(500);
        if (status == kStatusOk) status = SendCommand("03y\r");
        if (status == kStatusOk) status = SendCommand("14y\r");
        if (status == kStatusOk) MeasureClockSleep(8000);
        return status;
    }
    if (Is(module, kXRiteDTP51)) {
        StatusCode status = PortOpen(port_, value, 9600, false);
        if (status == kStatusOk) status = SendCommand("00PR\r");
        if (status != kStatusOk) return status;
        // The reply to "00PR" is awaited only after seven seconds, because the read alone would
        // give up after kXRiteReplyTimeoutMs, which is five.
        MeasureClockSleep(7000);
        char answer[kXRiteAnswerSize];
        if (ReadReply(answer, sizeof answer) != kStatusOk) return kStatusInstrumentNotFound;
        status = SendCommand("BP\r");
        // The beep's prompt is only waited for; its text does not matter.
        if (status == kStatusOk) ReadReply(answer, sizeof answer);
        PortDrain(port_);
        return status;
    }
    if (IsDtp41Family(module)) {
        if (usb_ == nullptr) {
            auto usb = std::unique_ptr<TXRiteDTP41BDevice>(new (std::nothrow) TXRiteDTP41BDevice());
            if (usb == nullptr) return kStatusOutOfMemory;
            // USB is tried only for value 0. The connection moves into usb_ only once Connect
            // succeeded; otherwise the local object is destroyed and the serial port is opened
            // with the same value. This must be settled before the first exchange, since
            // SendCommand and ReadReply choose their route by usb_.
            if (value == 0 && usb->Connect()) usb_ = std::move(usb);
        }
        if (usb_ == nullptr) {
            const StatusCode opened = PortOpen(port_, value, 9600, false);
            if (opened != kStatusOk) return opened;
        }
        // "CE" doubles as the test that an instrument is there, so a missing answer ends the
        // opening. The results of the later beep and mode commands are not checked.
        if (XRiteExchange(*this, "CE\r") != kStatusOk) return kStatusInstrumentNotFound;
        XRiteExchange(*this, "500BP\r");
        if (Is(module, kXRiteDTP41T)) {
            // The DTP41T handles both kinds of measurement, so the mode is set explicitly at each
            // opening, and reflectance is sent too, in case transmission was still set.
            const bool transmission = mode == kMeasureTransmission || mode == kMeasureTransmissionSpectrum;
            XRiteExchange(*this, transmission ? "0119CF\r" : "0019CF\r");
        }
        return kStatusOk;
    }
    return kStatusDeviceNotFound;
}

StatusCode TXRiteDevice::Find(int16_t port, DeviceProgressCallback, void*, float, float)
{
    // The search works on a record of its own and leaves port_ alone. Every path past this point
    // has to free the record.
    SerialPort* record = PortCreate();
    if (record == nullptr) return kStatusOutOfMemory;
    PortSetCallback(record, callback_, callbackUser_);
    if (Is(moduleName_, kXRiteDTP41) && port == 0) {
        TXRiteDTP41BDevice usb;
        const bool connected = usb.Connect();
        // The probe lets go of the instrument again, so that Open can make its own connection. A
        // hit on USB ends the search without the "SV" exchange, and moduleName_ stays as it was.
        usb.Disconnect();
        if (connected) {
            PortFree(record);
            return kStatusOk;
        }
    }
    StatusCode status = PortOpen(record, port, 9600, false);
    if (status != kStatusOk) {
        PortFree(record);
        return status;
    }
    const char* model = moduleName_;
    // The 938 is not asked for its model: a port that opens is accepted for it.
    if (!Is(moduleName_, kXRiteDTP938)) status = IdentifyModel(record, &model);
    PortClose(record);
    PortFree(record);
    // The name changes only after a successful identification. A search for the DTP41 can thus end
    // with this driver acting as a DTP41T.
    if (status == kStatusOk) moduleName_ = model;
    return status;
}

StatusCode TXRiteDevice::IdentifyModel(SerialPort* record, const char** outModuleName)
{
    if (record == nullptr || outModuleName == nullptr) return kStatusIllegalArgument;
    char answer[kXRiteAnswerSize];
    // "SV" makes the instrument describe itself, and XRiteStripModel looks for the model in that
    // text. An answer that names no known model gives kStatusDeviceNotFound.
    StatusCode status = PortWriteText(record, "SV\r");
    if (status == kStatusOk)
        status = PortReadUntil(record, kXRiteReplyTimeoutMs, ">", sizeof answer, answer, nullptr, nullptr, 0.0f, 1.0f);
    if (status != kStatusOk) return status;
    const char* model = XRiteStripModel(answer);
    if (model == nullptr) return kStatusDeviceNotFound;
    if (Is(moduleName_, kXRiteDTP41)) {
        // Only the transmission model accepts the transmission set-up; it is
        // switched back to reflectance at once.
        status = PortWriteText(record, "0119CF\r");
        if (status == kStatusOk)
            status =
                PortReadUntil(record, kXRiteReplyTimeoutMs, ">", sizeof answer, answer, nullptr, nullptr, 0.0f, 1.0f);
        // A refusal or time-out here is no failure of the search: the model stays DTP41 and the
        // method still returns kStatusOk.
        if (status == kStatusOk && std::strstr(answer, "<00>") != nullptr) {
            model = kXRiteDTP41T;
            if (PortWriteText(record, "0019CF\r") == kStatusOk)
                PortReadUntil(record, kXRiteReplyTimeoutMs, ">", sizeof answer, answer, nullptr, nullptr, 0.0f, 1.0f);
        }
    }
    *outModuleName = model;
    return kStatusOk;
}

StatusCode TXRiteDevice::Close()
{
    if (!IsXRiteModule(moduleName_)) return kStatusDeviceNotFound;
    PortClose(port_);
    return TSerialDevice::Close();
}

bool TXRiteDevice::IsEventPending()
{
    if (usb_ != nullptr) return usb_->HasData();
    if (port_ == nullptr) return false;
    if (ReopenLostLine() != kStatusOk) return true;
    // A lost line counts as an event as well, so that a polling caller does not wait for ever.
    return PortPeek(port_) || LineLost();
}

StatusCode TXRiteDevice::Flush()
{
    if (usb_ == nullptr) return TSerialDevice::Flush();
    usb_->Clear();
    return kStatusOk;
}

StatusCode TXRiteDevice::SendCommand(const char* command)
{
    if (usb_ == nullptr) return PortWriteText(port_, command);
    // Bytes left from an earlier answer are dropped first; otherwise the next ReadReply could stop
    // at an old '>' and return the wrong text.
    usb_->Clear();
    return usb_->Send(command) ? StatusCode{kStatusOk} : StatusCode{kStatusSerialError};
}

StatusCode TXRiteDevice::ReadReply(char* buffer, int32_t size)
{
    return ReadUntil(buffer, ">", size);
}

StatusCode TXRiteDevice::ReadUntil(char* buffer, const char* terminator, int32_t size)
{
    if (usb_ == nullptr)
        return PortReadUntil(port_, kXRiteReplyTimeoutMs, terminator, size, buffer, nullptr, nullptr, 0.0f, 1.0f);
    return usb_->ReadUntil(buffer, size, terminator, kXRiteReplyTimeoutMs);
}

StatusCode TXRiteDevice::Trigger()
{
    if (!Is(moduleName_, kXRiteDTP92)) return kStatusNotDefined;
    const StatusCode reopened = ReopenLostLine();
    // The answer is not read here. It stays in the input until IsEventPending sees it and GetColor
    // reads it.
    return reopened != kStatusOk ? reopened : SendCommand("00201RM\r");
}

StatusCode TXRiteDevice::Calibrate()
{
    if (Is(moduleName_, kXRiteDTP92)) MeasureClockSleep(500);
    return kStatusOk;
}

StatusCode TXRiteDevice::CalibrateEmission()
{
    return Calibrate();
}

StatusCode TXRiteDevice::GetColor(ColorDataType space, ColorValue* color)
{
    // This status remains for the strip readers, which have no spot value to give.
    StatusCode status = kStatusDeviceNotFound;
    if (Is(moduleName_, kXRiteDTP938)) {
        char line[255];
        double lab[3] = {};
        // The 938 ends its measurement line with CR, so waiting for the prompt would be wrong
        // here.
        status = ReadUntil(line, "\r", sizeof line);
        if (status == kStatusOk) status = XRiteReadThreeNumbers(line, lab);
        if (status == kStatusOk) status = XRiteStoreColor(kColorLab, lab, space, color);
    } else if (Is(moduleName_, kXRiteDTP92)) {
        char answer[kXRiteAnswerSize];
        double xyz[3] = {};
        status = ReadReply(answer, sizeof answer);
        // Seven tokens are required, but the labels are not compared: "X 95.0 Y 100.0 Z 108.0
        // <00>" gives 95, 100 and 108.
        if (status == kStatusOk) status = XRiteReadLabelledXYZ(answer, true, false, xyz);
        if (status == kStatusOk) {
            // The scaling has to precede the conversion, which receives the values as plain
            // kColorXYZ.
            XRiteScaleToD50(xyz);
            status = XRiteStoreColor(kColorXYZ, xyz, space, color);
        }
    }
    PortDrain(port_);
    return status;
}

StatusCode TXRiteDevice::GetSpectrum(Spectrum*)
{
    PortDrain(port_);
    return kStatusIllegalMeasureMode;
}
