// The Orvik drivers. TOrvikDevice runs every exchange through the library
// routines and their shared time-outs; TOrvikBaseDevice keeps time-outs of
// its own and speaks without the wake-up prefix.
#include "measuring/Orvik/OrvikDevice.h"

#include "foundation/Resources/Languages.h"
#include "measuring/Library/HostUi.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int32_t kMessageWhiteReference = 13247;
// 90 seconds, applied in OpenSequence to the two slow transmission commands and to nothing else
// there.
constexpr uint32_t kTransmissionSetUpTimeoutMs = 90000;

// A null module name matches nothing, so callers can compare without testing for null first.
bool Is(const char* module, const char* name)
{
    return module != nullptr && std::strcmp(module, name) == 0;
}

bool IsOrvikModule(const char* module)
{
    // A module missing from this list is refused both reflectance modes by CheckOrvikMode, so a
    // new one has to be added here as well.
    for (const char* name : {kOrvikKVT, kOrvikOcello, kOrvikFalcora, kOrvikTraverso, kOrvikTraversoT, kOrvikTabloria})
        if (Is(module, name)) return true;
    return false;
}

// Reflectance is open to the listed modules, emission to kOrvikFalcora and transmission to
// kOrvikTraversoT. Connect-only passes whatever the module name, even null, and an unknown mode
// number falls through to kStatusIllegalMeasureMode.
StatusCode CheckOrvikMode(const char* module, int32_t mode)
{
    bool accepted = false;
    switch (mode) {
    case kMeasureReflectance:
    case kMeasureReflectanceSpectrum: accepted = IsOrvikModule(module); break;
    case kMeasureEmission:
    case kMeasureEmissionSpectrum: accepted = Is(module, kOrvikFalcora); break;
    case kMeasureTransmission:
    case kMeasureTransmissionSpectrum: accepted = Is(module, kOrvikTraversoT); break;
    case kMeasureConnectOnly: accepted = true; break;
    default: break;
    }
    return accepted ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode ConditionsText(OrvikLink& link, bool hasPort, int32_t mode, char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    // Emptied before the port test, so that a caller who ignores kStatusDeviceNotFound still holds
    // a terminated string. A size of 0 leaves the buffer untouched.
    if (size > 0) buffer[0] = '\0';
    if (!hasPort) return kStatusDeviceNotFound;
    return OrvikConditionsText(link, mode, buffer, size);
}

// The table's set-up at open: conditions, idle state, then the head parked
// and the table ready.
const char* const kTableOpenCommands[] = {"; 22 2 1 3 0\r\n", "; 77 155\r\n", "; 208 16\r\n", "; 208 13 0\r\n",
                                          "; 208 6 0\r\n",    "; 208 3\r\n",  "; 208 18\r\n"};

} // namespace

// TOrvikDevice -----------------------------------------------------------

TOrvikDevice::TOrvikDevice(const char* moduleName) : TSerialDevice(moduleName)
{
    if (Is(moduleName, kOrvikKVT) || Is(moduleName, kOrvikOcello) || Is(moduleName, kOrvikFalcora))
        kind_ = kDeviceKindSpot;
    else if (OrvikIsTableModule(moduleName))
        kind_ = kDeviceKindTable;
}

StatusCode TOrvikDevice::CheckMode(int32_t mode)
{
    return CheckOrvikMode(moduleName_, mode);
}

// Each step runs only while the status is still kStatusOk, and any failure, including an answer to
// the message box that is not kStatusOk, ends in closing the port. The value is the port number,
// narrowed to 16 bits for the library.
StatusCode TOrvikDevice::Open(int32_t mode, int32_t value)
{
    StatusCode status = TSerialDevice::Open(mode, value);
    if (status == kStatusOk && (Is(moduleName_, kOrvikKVT) || (Is(moduleName_, kOrvikFalcora) && mode != 6)))
        status = MeasureUiMessageBox(LangGetString(kMessageWhiteReference), kMeasureBoxOkCancel);
    // Mode numbers above kMeasureConnectOnly must stop here: the default branch of OpenSequence
    // would otherwise open them as if they were connect-only.
    if (status == kStatusOk && mode > kMeasureConnectOnly) status = kStatusMeasuringError;
    if (status == kStatusOk) status = OpenSequence(mode, static_cast<int16_t>(value));
    if (status != kStatusOk) PortClose(port_);
    return status;
}

// Opens the line, sends the set-up commands of the mode and calibrates last, because the
// calibration relies on the conditions set before it. It leaves the port open on failure; Open
// closes it.
StatusCode TOrvikDevice::OpenSequence(int32_t mode, int16_t portNumber)
{
    const char* module = moduleName_;
    StatusCode status = kStatusOk;
    switch (mode) {
    case kMeasureReflectance:
    case kMeasureReflectanceSpectrum:
        beep_ = Is(module, kOrvikFalcora) ? 1 : 0;
        status = OrvikOpen(module, port_, portNumber);
        if (status == kStatusOk) status = OrvikReset(module, port_);
        if (status != kStatusOk) return status;
        // The key value is dropped and does not affect the status of the open. Tables read it once
        // more after their set-up commands and then drain the line, so that Calibrate does not
        // meet leftover answers.
        OrvikReadKey(module, port_);
        if (OrvikIsTableModule(module)) {
            status = OrvikCommands(link_, kTableOpenCommands, std::size(kTableOpenCommands));
            if (status != kStatusOk) return status;
            OrvikReadKey(module, port_);
            OrvikDrain(port_);
        }
        // kOrvikOcello opens without a calibration; the status returned for it is kStatusOk, since
        // failures have already returned above.
        return Is(module, kOrvikOcello) ? status : Calibrate();
    case kMeasureEmission:
    case kMeasureEmissionSpectrum: {
        // The module is tested here too, with kStatusInstrumentNotFound as the answer where
        // CheckMode gives kStatusIllegalMeasureMode.
        if (!Is(module, kOrvikFalcora)) return kStatusInstrumentNotFound;
        beep_ = 0;
        static const char* const kCommands[] = {"; 90 1 4 5\r\n", "; 22 2 1 3 0\r\n", "; 77 157\r\n"};
        status = OrvikOpen(module, port_, portNumber);
        if (status == kStatusOk) status = OrvikCommands(link_, kCommands, std::size(kCommands));
        if (status != kStatusOk) return status;
        OrvikDrain(port_);
        // Emission takes two calibrations, the emission one first. The line is drained before
        // each, so that neither reads an answer left over from the step before.
        status = CalibrateEmission();
        if (status != kStatusOk) return status;
        OrvikDrain(port_);
        return Calibrate();
    }
    case kMeasureTransmission:
    case kMeasureTransmissionSpectrum: {
        if (!Is(module, kOrvikTraversoT)) return kStatusInstrumentNotFound;
        beep_ = 0;
        static const char* const kCommands[] = {"; 22 2 1 3 0\r\n", "; 208 16\r\n", "; 208 6 0\r\n", "; 208 3\r\n"};
        // Kept apart from the other commands because they need the longer reply time-out. Close
        // sends "; 208 13 0", the counterpart of the first one, when the device was opened for
        // transmission.
        static const char* const kSlowCommands[] = {"; 208 13 1\r\n", "; 34 9 7\r\n"};
        status = OrvikOpen(module, port_, portNumber);
        if (status == kStatusOk) status = OrvikCommands(link_, kCommands, std::size(kCommands));
        if (status == kStatusOk) {
            // The block ends the scope object before OrvikReadKey and Calibrate run, so the long
            // wait does not reach them. Without the block, a silent instrument could hold up those
            // calls for 90 seconds too.
            OrvikReplyTimeoutScope timeout(kTransmissionSetUpTimeoutMs);
            status = OrvikCommands(link_, kSlowCommands, std::size(kSlowCommands));
        }
        if (status != kStatusOk) return status;
        OrvikReadKey(module, port_);
        OrvikDrain(port_);
        return Calibrate();
    }
    // Reached from Open with connect-only: the line is opened, with no set-up commands and no
    // calibration.
    default:
        return OrvikOpen(module, port_, portNumber);
    }
}

// Works on the device's own port_ and leaves it open on success, so that exchanges can follow.
// Find runs the same OrvikConnect on a port of its own.
StatusCode TOrvikDevice::Connect(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                                 float toFraction)
{
    StatusCode status = TSerialDevice::Open(kMeasureConnectOnly, port);
    if (status == kStatusOk) status = OrvikConnect(moduleName_, port_, port, progress, user, fromFraction, toFraction);
    if (status != kStatusOk) PortClose(port_);
    return status;
}

StatusCode TOrvikDevice::Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                              float toFraction)
{
    // The search uses a temporary port record, so port_ and a connection already open on it stay
    // as they are. The record gets the device's callback, and it is closed and freed whether or
    // not an instrument was found.
    SerialPort* record = PortCreate();
    if (record == nullptr) return kStatusOutOfMemory;
    PortSetCallback(record, callback_, callbackUser_);
    const StatusCode status = OrvikConnect(moduleName_, record, port, progress, user, fromFraction, toFraction);
    PortClose(record);
    PortFree(record);
    return status;
}

// Says goodbye to the instrument while the line is still open, then closes it. A negative handle
// means no open line, and the commands are skipped. Failures on the way are not reported: the
// result is kStatusOk in each case, and the port is closed even when the instrument no longer
// answers.
StatusCode TOrvikDevice::Close()
{
    if (port_ != nullptr && port_->handle >= 0) {
        StatusCode status = kStatusOk;
        if (OrvikIsTableModule(moduleName_)) {
            status = OrvikCommand(link_, "; 208 6 0\r\n");
            // The transmission command follows only when the table took the one before it. The
            // idle command below is sent either way.
            if (status == kStatusOk && OrvikIsTransmissionMode(mode_)) OrvikCommand(link_, "; 208 13 0\r\n");
        }
        // The reply is read only after a successful send; otherwise this would wait for an answer
        // to a command that never left.
        if (OrvikSend(moduleName_, port_, "; 77 155\r\n") == kStatusOk) OrvikReadLine(moduleName_, port_);
        PortClose(port_);
    }
    cutOffKeyAnswer_.clear();
    TSerialDevice::Close();
    return kStatusOk;
}

StatusCode TOrvikDevice::GetConditionsText(char* buffer, size_t size)
{
    return ConditionsText(link_, port_ != nullptr, mode_, buffer, size);
}

StatusCode TOrvikDevice::CalibrateEmission()
{
    return OrvikCalibrateEmission(link_, mode_);
}

StatusCode TOrvikDevice::Calibrate()
{
    return OrvikCalibrate(link_, moduleName_, mode_);
}

bool TOrvikDevice::IsEventPending()
{
    // This early return leaves lostEvent_ as it was; the paths below set it anew on each poll.
    if (moduleName_ == nullptr || port_ == nullptr) return false;
    // A line that went away is opened again first (the instrument may be
    // back); still away, it is news at once.
    if (ReopenLostLine() != kStatusOk) {
        // Half a key answer belongs to the line that was lost. Kept, it would be joined to the
        // first answer after a reconnect.
        cutOffKeyAnswer_.clear();
        lostEvent_ = true;
        return true;
    }
    StatusCode status = kStatusOk;
    const int32_t key = OrvikPollKey(moduleName_, port_, cutOffKeyAnswer_, &status);
    // A line that refuses the query (the instrument unplugged) is news as
    // well: the read that follows says the instrument went away, where the
    // window would otherwise wait without a word for a press that cannot
    // come. A query that only went unanswered (a busy instrument) is none.
    lostEvent_ = key == 0 && (status == kStatusSerialError || LineLost());
    return key != 0 || lostEvent_;
}

// Answers for one read only: clearing the flag lets the next read try the instrument again instead
// of repeating the old news.
StatusCode TOrvikDevice::LostInstrument()
{
    lostEvent_ = false;
    return kStatusInstrumentNotFound;
}

StatusCode TOrvikDevice::SendCommand(const char* command)
{
    return OrvikSend(moduleName_, port_, command);
}

StatusCode TOrvikDevice::ReadReply(char* buffer, int32_t size)
{
    // Without a buffer the line is read and only its status comes back, which suits replies whose
    // text does not matter.
    if (buffer == nullptr) return OrvikReadLine(moduleName_, port_);
    return OrvikReadAnswer(moduleName_, port_, buffer, size, -1, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TOrvikDevice::Trigger()
{
    // A new measurement makes the last poll's news void; left set, the flag would make the next
    // GetColor or GetSpectrum fail although this trigger succeeded.
    lostEvent_ = false;
    StatusCode status = ReopenLostLine();
    // A line that refuses the trigger has no instrument at its end.
    if (status == kStatusOk) status = OrvikTrigger(link_);
    return status == kStatusSerialError ? StatusCode{kStatusInstrumentNotFound} : status;
}

StatusCode TOrvikDevice::GetColor(ColorDataType space, ColorValue* color)
{
    // Tested before any exchange, so that the read announced by IsEventPending fails at once
    // rather than after a time-out on a dead line.
    if (lostEvent_) return LostInstrument();
    return LostOr(OrvikGetColor(link_, moduleName_, mode_, beep_ != 0, space, color));
}

StatusCode TOrvikDevice::GetSpectrum(Spectrum* spectrum)
{
    if (lostEvent_) return LostInstrument();
    return LostOr(OrvikGetSpectrum(link_, beep_ != 0, 1000, spectrum));
}

StatusCode TOrvikDevice::ReadAnswer(char* buffer, int32_t size, int32_t code)
{
    return OrvikReadAnswer(moduleName_, port_, buffer, size, code, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TOrvikDevice::GetKeyState(int32_t* outFlag)
{
    return OrvikGetKeyState(link_, outFlag);
}

StatusCode TOrvikDevice::MoveHead(OrvikHeadPosition position)
{
    return OrvikMoveHead(link_, position);
}

// Link lets the shared routines, such as OrvikCalibrate and OrvikGetColor, talk through this
// device. Its methods look up the module name and port_ at each call, so a port set after
// construction is used without rebuilding the link.
StatusCode TOrvikDevice::Link::Send(const char* text)
{
    return OrvikSend(device_.moduleName_, device_.port_, text);
}

StatusCode TOrvikDevice::Link::ReadAnswer(char* buffer, int32_t size, int32_t code)
{
    return OrvikReadAnswer(device_.moduleName_, device_.port_, buffer, size, code, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TOrvikDevice::Link::ReadLine()
{
    return OrvikReadLine(device_.moduleName_, device_.port_);
}

int32_t TOrvikDevice::Link::ReadKey()
{
    return OrvikReadKey(device_.moduleName_, device_.port_);
}

void TOrvikDevice::Link::Drain()
{
    OrvikDrain(device_.port_);
}

StatusCode TOrvikDevice::Link::QueryStatus(int32_t* outIllumination, int32_t* outFilter, int32_t* outObserver)
{
    return OrvikQueryStatus(device_.moduleName_, device_.port_, outIllumination, outFilter, outObserver);
}

// A reference into the library's shared settings, not a copy: a change made through it reaches the
// other users of those settings until it is set back.
uint32_t& TOrvikDevice::Link::ReplyTimeout()
{
    return OrvikLibrarySettings().replyTimeout;
}

// TOrvikBaseDevice -------------------------------------------------------

TOrvikBaseDevice::TOrvikBaseDevice(const char* moduleName) : TSerialDevice(moduleName) {}

StatusCode TOrvikBaseDevice::CheckMode(int32_t mode)
{
    return CheckOrvikMode(moduleName_, mode);
}

StatusCode TOrvikBaseDevice::Open(int32_t mode, int32_t value)
{
    // The short wait for key queries, in milliseconds. It is set before the port opens, since
    // ReadKey relies on it from then on.
    probeTimeout_ = 400;
    // Whatever goes wrong while opening, the caller sees kStatusCommunication; the more exact
    // status is dropped.
    if (TSerialDevice::Open(mode, value) != kStatusOk) return kStatusCommunication;
    if (OpenPort(port_, static_cast<int16_t>(value), nullptr, nullptr, 0.0f, 1.0f) != kStatusOk)
        return kStatusCommunication;
    Flush();
    return kStatusOk;
}

// Sends nothing to the instrument. A subclass that has parting commands must send them before
// calling this, as TTraversoDevice::Close does.
StatusCode TOrvikBaseDevice::Close()
{
    PortClose(port_);
    cutOffKeyAnswer_.clear();
    return TSerialDevice::Close();
}

StatusCode TOrvikBaseDevice::GetConditionsText(char* buffer, size_t size)
{
    return ConditionsText(link_, port_ != nullptr, mode_, buffer, size);
}

StatusCode TOrvikBaseDevice::CalibrateEmission()
{
    return OrvikCalibrateEmission(link_, mode_);
}

StatusCode TOrvikBaseDevice::Calibrate()
{
    return OrvikCalibrate(link_, moduleName_, mode_);
}

bool TOrvikBaseDevice::IsEventPending()
{
    if (moduleName_ == nullptr) return false;
    // A line that went away is news: the read-out then says so.
    if (ReopenLostLine() != kStatusOk) return true;
    // The order matters: ReadKey answers 0 both for no press and for a failed query, so LineLost
    // is asked afterwards, when the query has had its chance to reveal a dead line.
    return ReadKey() != 0 || LineLost();
}

StatusCode TOrvikBaseDevice::SendCommand(const char* command)
{
    return SendRaw(command);
}

StatusCode TOrvikBaseDevice::ReadReply(char* buffer, int32_t size)
{
    if (buffer == nullptr) return ReadLine();
    return ReadAnswerProgress(buffer, size, -1, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TOrvikBaseDevice::Trigger()
{
    const StatusCode status = ReopenLostLine();
    return status != kStatusOk ? status : OrvikTrigger(link_);
}

StatusCode TOrvikBaseDevice::GetColor(ColorDataType space, ColorValue* color)
{
    // Here the state of the line itself is asked, where TOrvikDevice remembers the poll's result
    // in lostEvent_.
    if (LineLost()) return kStatusInstrumentNotFound;
    return LostOr(OrvikGetColor(link_, moduleName_, mode_, beep_ != 0, space, color));
}

StatusCode TOrvikBaseDevice::GetSpectrum(Spectrum* spectrum)
{
    if (LineLost()) return kStatusInstrumentNotFound;
    return LostOr(OrvikGetSpectrum(link_, beep_ != 0, 1024, spectrum));
}

// Asks the instrument on the given record, not on port_, who it is. Tables are asked with "; 208
// 48" and answer with code 209, the others with "; 43" and code 49. The name in the answer is
// turned into a module, which must be acceptable for this device's own module name.
StatusCode TOrvikBaseDevice::Identify(SerialPort* record, DeviceProgressCallback progress, void* user,
                                      float fromFraction, float toFraction)
{
    if (record == nullptr) return kStatusDeviceNotFound;
    const bool table = OrvikIsTableModule(moduleName_);
    char answer[1024];
    StatusCode status = kStatusOk;
    if (table) {
        PortDrain(record);
        status = PortWriteText(record, "; 208 48\r\n");
        if (status == kStatusOk)
            status = ReadAnswerOn(answer, sizeof answer, 209, record, 1000, progress, user, fromFraction, toFraction);
    } else {
        status = PortWriteText(record, "; 43\r\n");
        if (status == kStatusOk)
            status = ReadAnswerOn(answer, sizeof answer, 49, record, replyTimeout_, progress, user, fromFraction,
                                  toFraction);
    }
    char name[kOrvikNameSize];
    if (status == kStatusOk) status = OrvikParseIdentity(answer, table ? 3 : 2, name, nullptr);
    // Returning here keeps the unfilled name from being used below. A cancelled search stays
    // kStatusCancelled, so the caller can tell it from an absent instrument; other failures become
    // kStatusInstrumentNotFound, as does an Orvik instrument of another module.
    if (status != kStatusOk) return status == kStatusCancelled ? status : StatusCode{kStatusInstrumentNotFound};
    return OrvikAcceptsModule(moduleName_, OrvikModuleForName(name, -1, false)) ? StatusCode{kStatusOk}
                                                                                : StatusCode{kStatusInstrumentNotFound};
}

StatusCode TOrvikBaseDevice::ReadAnswer(char* buffer, int32_t size, int32_t code)
{
    return ReadAnswerProgress(buffer, size, code, nullptr, nullptr, 0.0f, 1.0f);
}

StatusCode TOrvikBaseDevice::GetKeyState(int32_t* outFlag)
{
    return OrvikGetKeyState(link_, outFlag);
}

StatusCode TOrvikBaseDevice::MoveHead(OrvikHeadPosition position)
{
    return OrvikMoveHead(link_, position);
}

StatusCode TOrvikBaseDevice::ReadAnswerProgress(char* buffer, int32_t size, int32_t code,
                                                DeviceProgressCallback progress, void* user, float fromFraction,
                                                float toFraction)
{
    return ReadAnswerOn(buffer, size, code, port_, replyTimeout_, progress, user, fromFraction, toFraction);
}

StatusCode TOrvikBaseDevice::ReadAnswerOn(char* buffer, int32_t size, int32_t code, SerialPort* port,
                                          uint32_t timeoutMs, DeviceProgressCallback progress, void* user,
                                          float fromFraction, float toFraction)
{
    if (port == nullptr) return kStatusDeviceNotFound;
    // The bare CR LF after a wrong code goes to the line being read.
    const OrvikSendBare sendBare = [](void* to) { return PortWriteText(static_cast<SerialPort*>(to), "\r\n"); };
    // The port is passed twice: as the line to read from, and as the pointer that comes back to
    // sendBare, which captures nothing and casts it to a SerialPort.
    return OrvikReadAnswerOn(port, timeoutMs, buffer, size, code, sendBare, port, progress, user, fromFraction,
                             toFraction);
}

StatusCode TOrvikBaseDevice::SendRaw(const char* text)
{
    if (port_ == nullptr) return kStatusDeviceNotFound;
    return PortWriteText(port_, text);
}

StatusCode TOrvikBaseDevice::QueryStatus(int32_t* outIllumination, int32_t* outFilter, int32_t* outObserver)
{
    // Drops bytes still waiting, so that the answer read next belongs to this query.
    Drain();
    char answer[1024];
    StatusCode status = SendRaw("; 0\r\n");
    if (status == kStatusOk) status = ReadAnswer(answer, sizeof answer, 11);
    if (status != kStatusOk) return status;
    // The parser takes the observer before the filter, the reverse of this method's own
    // parameters. All three are int32_t pointers, so the compiler would not notice a swap.
    return OrvikParseStatus(answer, outIllumination, outObserver, outFilter) ? StatusCode{kStatusOk}
                                                                             : StatusCode{kStatusSerialError};
}

void TOrvikBaseDevice::Drain()
{
    if (port_ != nullptr) PortDrain(port_);
}

StatusCode TOrvikBaseDevice::ReadLine()
{
    return ReadAnswerProgress(nullptr, 10000, -1, nullptr, nullptr, 0.0f, 1.0f);
}

// Asks for the key with the short probe time-out, so that polling does not hold up the caller. The
// result 0 means no key, but also a failed send, a missing answer or one cut off; in the last case
// the part received can be kept and finished by the next call.
int32_t TOrvikBaseDevice::ReadKey()
{
    // An answer the previous query's short wait cut off is finished first.
    if (const int32_t key = OrvikFinishCutOffKeyAnswer(port_, probeTimeout_, cutOffKeyAnswer_); key != 0) return key;
    OrvikLinkTimeoutScope timeout(link_, probeTimeout_);
    // Zeroed, because after a failed read the text is still examined for a partial answer, which
    // must then be terminated even if nothing arrived.
    char answer[1024] = {};
    if (SendRaw("; 7\r\n") != kStatusOk) return 0;
    const StatusCode status = ReadAnswer(answer, sizeof answer, 18);
    if (status != kStatusOk) {
        OrvikKeepCutOffKeyAnswer(status, answer, cutOffKeyAnswer_);
        return 0;
    }
    return OrvikParseKey(answer);
}

StatusCode TOrvikBaseDevice::Commands(const char* const* commands, size_t count)
{
    return OrvikCommands(link_, commands, count);
}

// TTraversoDevice --------------------------------------------------------

TTraversoDevice::TTraversoDevice(const char* moduleName) : TOrvikBaseDevice(moduleName)
{
    // Set without looking at the module name: this class drives tables only, and they measure
    // without a beep.
    kind_ = kDeviceKindTable;
    beep_ = 0;
}

StatusCode TTraversoDevice::CheckMode(int32_t mode)
{
    return mode == kMeasureReflectance || mode == kMeasureReflectanceSpectrum ? StatusCode{kStatusOk}
                                                                              : StatusCode{kStatusIllegalMeasureMode};
}

// The base class opens the line first, and the mode is sorted out afterwards. Connect-only ends
// there with success, without set-up or calibration; the two reflectance modes go on to the table
// commands, and the remaining modes are refused.
StatusCode TTraversoDevice::Open(int32_t mode, int32_t value)
{
    StatusCode status = TOrvikBaseDevice::Open(mode, value);
    if (status != kStatusOk) return status;
    if (mode > kMeasureConnectOnly) return kStatusMeasuringError;
    if (mode == kMeasureConnectOnly) return kStatusOk;
    if (mode != kMeasureReflectance && mode != kMeasureReflectanceSpectrum) return kStatusInstrumentNotFound;
    // The key is read before and after the set-up and its value dropped, which also finishes an
    // answer cut off earlier. The drain then leaves an empty line for Calibrate.
    ReadKey();
    status = Commands(kTableOpenCommands, std::size(kTableOpenCommands));
    if (status != kStatusOk) return status;
    ReadKey();
    Drain();
    return Calibrate();
}

StatusCode TTraversoDevice::Close()
{
    // The head is parked first; the idle command follows only when the
    // table took that.
    static const char* const kCommands[] = {"; 208 6 0\r\n", "; 77 155\r\n"};
    // Must come before the base class closes the port. The status of these commands is what the
    // caller gets, and the port is closed even when they fail.
    const StatusCode status = Commands(kCommands, std::size(kCommands));
    TOrvikBaseDevice::Close();
    return status;
}
