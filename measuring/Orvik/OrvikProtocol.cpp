// The Orvik protocol routines. Every answer is read with PortReadUntil up to
// CR LF; the parsers of OrvikParse.h take the lines apart.
#include "measuring/Orvik/OrvikProtocol.h"

#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Library/HostUi.h"
#include "measuring/Library/MeasuringExports.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// The start-up pause of a table before its state is asked.
constexpr uint32_t kTableStartUpMs = 3000;
constexpr int kTableStateRounds = 10;
constexpr uint32_t kIdentifyTimeoutMs = 1000;
constexpr uint32_t kConnectTimeoutMs = 5000;
constexpr int32_t kLineSize = 10000;

// A null callback counts as consent to go on. The fraction is scaled to the callback's integer
// range, so 0.5 is passed as 32767, the cast cutting off the rest. A status other than kStatusOk
// is the callback's wish to stop.
StatusCode Progress(DeviceProgressCallback progress, void* user, double fraction)
{
    if (progress == nullptr) return kStatusOk;
    return progress(user, static_cast<int32_t>(fraction * 65535.0));
}

// Compares the text, not the pointers, so a module name held in another buffer still matches. A
// null `a` matches nothing; `b` must not be null.
bool Same(const char* a, const char* b)
{
    return a != nullptr && std::strcmp(a, b) == 0;
}

// Sends a command and reads the answer with the given code.
StatusCode Exchange(const char* module, SerialPort* port, const char* command, char* buffer, int32_t size,
                    int32_t expected)
{
    StatusCode status = OrvikSend(module, port, command);
    if (status == kStatusOk) status = OrvikReadAnswer(module, port, buffer, size, expected, nullptr, nullptr, 0, 1);
    return status;
}

// The line that comes back is consumed but its code is not looked at, so kStatusOk means that some
// line arrived, not that the command was accepted.
StatusCode CommandAndLine(const char* module, SerialPort* port, const char* command)
{
    StatusCode status = OrvikSend(module, port, command);
    if (status == kStatusOk) status = OrvikReadLine(module, port);
    return status;
}

// After a connection below 9600 baud the instrument is told to go to
// 9600 baud and the port follows it.
StatusCode SwitchTo9600(const char* module, SerialPort* port, int16_t portNumber)
{
    // The outcome of both commands is ignored; the status is that of reopening the port. The port
    // has to be closed in between because the rate is given when it is opened.
    CommandAndLine(module, port, "; 77 30\r\n");
    CommandAndLine(module, port, "; 77 39\r\n");
    PortClose(port);
    return PortOpen(port, portNumber, 9600, true);
}

// One pass of the search over the rates on the given ports.
StatusCode Search(const char* module, SerialPort* port, int16_t portNumber, DeviceProgressCallback progress,
                  void* user, float from, float to)
{
    OrvikSettings& settings = OrvikLibrarySettings();
    // With a given port the inner loop runs once per rate. With port 0 the names are counted from
    // 1 until one is null, and every port is tried at one rate before the next rate begins.
    int16_t portCount = 1;
    if (portNumber == 0) {
        portCount = 0;
        while (KelGetPortName(portCount + 1) != nullptr) ++portCount;
        if (portCount == 0) return kStatusInstrumentNotFound;
    }
    // Each pair of rate and port gets an equal slice of the progress range. With 8 rates and 3
    // ports there are 24 slices, so over 0 to 1 the sixth try (count 5) runs from 5/24 to 6/24.
    const double total = double(std::size(kOrvikBauds)) * portCount;
    int count = 0;
    StatusCode status = kStatusInstrumentNotFound;
    for (const int32_t baud : kOrvikBauds) {
        int16_t answered = 0;
        for (int16_t i = 1; i <= portCount; ++i) {
            const int16_t number = portNumber != 0 ? portNumber : i;
            const double low = from + (to - from) * count / total;
            const double high = from + (to - from) * (count + 1) / total;
            status = Progress(progress, user, low);
            if (status != kStatusOk) {
                if (portNumber != 0) return status;
                break;
            }
            status = PortOpen(port, number, baud, true);
            if (status == kStatusOk)
                status = OrvikIdentify(module, port, progress, user, static_cast<float>(low), static_cast<float>(high));
            // Closing after a failed try lets the next one open the port afresh; the port stays
            // open only when the instrument identified.
            if (status != kStatusOk) PortClose(port);
            ++count;
            if (status == kStatusOk) {
                answered = number;
                // Remembered only in a search over all ports; a port chosen by the caller leaves
                // lastPort alone.
                if (portNumber == 0) settings.lastPort = number;
                break;
            }
        }
        if (status == kStatusCancelled) return status;
        // An instrument found at 57600, 9600 or 19200 baud keeps its rate; one found at 4800 or
        // below is moved to 9600 first, on the port that answered.
        if (answered != 0) return baud >= 9600 ? StatusCode{kStatusOk} : SwitchTo9600(module, port, answered);
    }
    return kStatusInstrumentNotFound;
}

} // namespace

OrvikSettings& OrvikLibrarySettings()
{
    // Built on the first call and shared by every caller, so a time-out changed through the
    // reference applies to the exchanges that follow.
    static OrvikSettings settings;
    return settings;
}

OrvikReplyTimeoutScope::OrvikReplyTimeoutScope(uint32_t milliseconds) : previous_(OrvikSetReplyTimeout(milliseconds))
{
}

OrvikReplyTimeoutScope::~OrvikReplyTimeoutScope()
{
    // Puts back the value from before the scope, which also discards any change made to
    // replyTimeout inside it. Nested scopes unwind from the inside out.
    OrvikSetReplyTimeout(previous_);
}

uint32_t OrvikSetReplyTimeout(uint32_t milliseconds)
{
    OrvikSettings& settings = OrvikLibrarySettings();
    const uint32_t previous = settings.replyTimeout;
    settings.replyTimeout = milliseconds;
    return previous;
}

StatusCode OrvikSend(const char* module, SerialPort* port, const char* text)
{
    if (port == nullptr || text == nullptr) return kStatusIllegalArgument;
    std::string bytes;
    // The prefix is counted in the length written: "; 7\r\n" goes out as 205 bytes for KVT and
    // Ocello and as 5 for the others.
    if (OrvikNeedsWakeUp(module)) bytes.assign(kOrvikWakeUpBytes, '\xFF');
    bytes += text;
    return PortWrite(port, static_cast<int32_t>(bytes.size()), nullptr, bytes.data());
}

StatusCode OrvikReadAnswerOn(SerialPort* port, uint32_t timeoutMs, char* buffer, int32_t size, int32_t expected,
                             OrvikSendBare sendBare, void* sendUser, DeviceProgressCallback progress, void* user,
                             float fromFraction, float toFraction)
{
    for (int line = 1;; ++line) {
        const StatusCode status =
            PortReadUntil(port, timeoutMs, "\r\n", size, buffer, progress, user, fromFraction, toFraction);
        if (status != kStatusOk) return status;
        if (buffer == nullptr || expected < 0) return kStatusOk;
        // The parser needs a C string, so the last byte is forced to NUL before the code is read.
        if (size > 0) buffer[size - 1] = '\0';
        const int32_t code = OrvikAnswerCode(buffer);
        // The match is tested before the limit, so a 22nd line with the expected code still
        // succeeds. A 22nd wrong one ends the loop before anything more is sent.
        if (code == expected) return kStatusOk;
        if (line > kOrvikAnswerLineLimit) return kStatusSerialError;
        // A line whose code is no number gives -1 and is answered like any other wrong code.
        if (code != 38 && sendBare != nullptr) sendBare(sendUser);
    }
}

StatusCode OrvikReadAnswer(const char* module, SerialPort* port, char* buffer, int32_t size, int32_t expected,
                           DeviceProgressCallback progress, void* user, float fromFraction, float toFraction)
{
    // The callback is a plain function pointer with one user pointer, so module and port travel
    // together in this struct. It lives on the stack, which suffices because the callback is used
    // only during the call below.
    struct Target {
        const char* module;
        SerialPort* port;
    } target{module, port};
    const OrvikSendBare sendBare = [](void* to) {
        auto* t = static_cast<Target*>(to);
        // Going through OrvikSend gives the bare line the wake-up prefix too where the module
        // needs it.
        return OrvikSend(t->module, t->port, "\r\n");
    };
    return OrvikReadAnswerOn(port, OrvikLibrarySettings().replyTimeout, buffer, size, expected, sendBare, &target,
                             progress, user, fromFraction, toFraction);
}

StatusCode OrvikReadLine(const char* module, SerialPort* port)
{
    return OrvikReadAnswer(module, port, nullptr, kLineSize, -1, nullptr, nullptr, 0, 1);
}

int32_t OrvikReadKey(const char* module, SerialPort* port)
{
    // The empty string means there is no kept start to finish, and whatever this query cuts off is
    // dropped with it.
    std::string ignored;
    return OrvikPollKey(module, port, ignored);
}

int32_t OrvikPollKey(const char* module, SerialPort* port, std::string& cutOff, StatusCode* outStatus)
{
    if (outStatus != nullptr) *outStatus = kStatusOk;
    const uint32_t probe = OrvikLibrarySettings().probeTimeout;
    // A key completed from the last poll is returned without a new query, with outStatus still
    // kStatusOk. When it yields 0, the normal query follows.
    if (const int32_t key = OrvikFinishCutOffKeyAnswer(port, probe, cutOff); key != 0) return key;
    OrvikReplyTimeoutScope timeout(probe);
    // Zeroed so that the buffer is a valid empty text if the wait runs out before a byte arrives.
    char answer[1024] = {};
    const StatusCode status = Exchange(module, port, "; 7\r\n", answer, sizeof answer, 18);
    if (outStatus != nullptr) *outStatus = status;
    if (status != kStatusOk) {
        OrvikKeepCutOffKeyAnswer(status, answer, cutOff);
        return 0;
    }
    return OrvikParseKey(answer);
}

// Every call overwrites `cutOff`, so an older start never survives a later outcome. A time-out
// with no bytes leaves it empty, and the next poll goes straight to its query.
void OrvikKeepCutOffKeyAnswer(StatusCode status, const char* answer, std::string& cutOff)
{
    // After a time-out the buffer holds the part of the line that came.
    cutOff = status == kStatusSerialTimeout && answer != nullptr ? answer : "";
}

int32_t OrvikFinishCutOffKeyAnswer(SerialPort* port, uint32_t timeoutMs, std::string& cutOff)
{
    if (cutOff.empty()) return 0;
    std::string line;
    // The swap empties `cutOff` at once, so a start is tried only once even if its rest never
    // comes. For a kept "* 18 3 9\r" only "\n" is awaited; waiting for CR LF would miss the end,
    // as the CR was already read. The joined line gives key 3.
    line.swap(cutOff);
    // The cut may fall between the line's CR and its LF.
    const char* terminator = line.back() == '\r' ? "\n" : "\r\n";
    char rest[1024] = {};
    if (PortReadUntil(port, timeoutMs, terminator, sizeof rest, rest, nullptr, nullptr, 0, 1) != kStatusOk) return 0;
    line += rest;
    return OrvikParseKey(line.c_str());
}

StatusCode OrvikQueryStatus(const char* module, SerialPort* port, int32_t* outIllumination, int32_t* outFilter,
                            int32_t* outObserver)
{
    // Input left from earlier would otherwise be read first, and an old line with code 11 would
    // pass as the answer.
    PortDrain(port);
    char answer[kOrvikAnswerSize];
    StatusCode status = Exchange(module, port, "; 0\r\n", answer, sizeof answer, 11);
    if (status != kStatusOk) return status;
    // The parser takes observer before filter, this function filter before observer; keep the
    // order when changing either call.
    return OrvikParseStatus(answer, outIllumination, outObserver, outFilter) ? StatusCode{kStatusOk}
                                                                             : StatusCode{kStatusSerialError};
}

StatusCode OrvikReset(const char* module, SerialPort* port)
{
    // Modules without the wake-up prefix report success without any traffic.
    if (!OrvikNeedsWakeUp(module)) return kStatusOk;
    return CommandAndLine(module, port, "; 77 23\r\n");
}

StatusCode OrvikIdentify(const char* module, SerialPort* port, DeviceProgressCallback progress, void* user,
                         float fromFraction, float toFraction)
{
    OrvikReplyTimeoutScope timeout(kIdentifyTimeoutMs);
    const bool table = OrvikIsTableModule(module);
    if (table) PortDrain(port);
    char answer[kOrvikAnswerSize];
    StatusCode status = OrvikSend(module, port, table ? "; 208 48\r\n" : "; 43\r\n");
    if (status == kStatusOk)
        status = OrvikReadAnswer(module, port, answer, sizeof answer, table ? 209 : 49, progress, user, fromFraction,
                                 toFraction);
    // Silence, a wrong code and a port error all become "not found", so the search moves on; only
    // a cancel keeps its own status.
    if (status != kStatusOk) return status == kStatusCancelled ? status : StatusCode{kStatusInstrumentNotFound};
    char name[kOrvikNameSize];
    int32_t type = -1;
    // A table's answer has one more field before the name, hence 3 skipped tokens instead of 2.
    if (OrvikParseIdentity(answer, table ? 3 : 2, name, &type) != kStatusOk) return kStatusInstrumentNotFound;
    return OrvikAcceptsModule(module, OrvikModuleForName(name, type, true)) ? StatusCode{kStatusOk}
                                                                            : StatusCode{kStatusInstrumentNotFound};
}

StatusCode OrvikConnect(const char* module, SerialPort* port, int16_t portNumber, DeviceProgressCallback progress,
                        void* user, float fromFraction, float toFraction)
{
    OrvikSettings& settings = OrvikLibrarySettings();
    StatusCode status = kStatusInstrumentNotFound;
    // The call to itself passes a port above 0, so it cannot recurse again. If the remembered port
    // fails, it is forgotten and the full search runs.
    if (portNumber == 0 && settings.lastPort > 0) {
        status = OrvikConnect(module, port, settings.lastPort, progress, user, fromFraction, toFraction);
        if (status == kStatusOk) return kStatusOk;
        if (status == kStatusCancelled) return status;
        settings.lastPort = -1;
    }
    // Identification sets its own shorter time-out, so within the search this one governs the
    // switch to 9600 baud. It also stays in force after the connection.
    settings.replyTimeout = kConnectTimeoutMs;
    status = Search(module, port, portNumber, progress, user, fromFraction, toFraction);
    // The key is discarded, and a failed query does not spoil the connection.
    if (status == kStatusOk) OrvikReadKey(module, port);
    MeasureUiCursorSetArrow();
    return status;
}

StatusCode OrvikOpen(const char* module, SerialPort* port, int16_t portNumber)
{
    OrvikSettings& settings = OrvikLibrarySettings();
    // The settings outlive a device, so a longer probe time left by an earlier table or Falcora is
    // reset here.
    settings.probeTimeout = 400;
    StatusCode status = OrvikConnect(module, port, portNumber, nullptr, nullptr, 0.0f, 1.0f);
    if (status != kStatusOk) return status;
    if (OrvikNeedsWakeUp(module)) {
        settings.replyTimeout = 5000;
        return OrvikReset(module, port);
    }
    if (Same(module, kOrvikFalcora)) {
        settings.replyTimeout = 5000;
        char answer[255];
        // Only this exchange decides the status. The table query after it may go unanswered; then
        // the start-up still succeeds and the probe time stays at 400.
        status = Exchange(module, port, "; 90 1 4 5\r\n", answer, sizeof answer, 31);
        // A Falcora mounted on a table answers the table's state query; its
        // keys then take longer to answer.
        if (status == kStatusOk && OrvikSend(module, port, "; 208 36\r\n") == kStatusOk &&
            PortReadUntil(port, 1000, "\r\n", sizeof answer, answer, nullptr, nullptr, 0, 1) == kStatusOk &&
            std::strstr(answer, "209") != nullptr)
            settings.probeTimeout = 2000;
        return status;
    }
    if (OrvikIsTableModule(module)) {
        settings.replyTimeout = 2000;
        char answer[kOrvikAnswerSize];
        status = Exchange(module, port, "; 208 10\r\n", answer, sizeof answer, 209);
        if (status == kStatusOk) {
            MeasureClockSleep(kTableStartUpMs);
            // The first answer with code 209 ends the rounds, whatever state it reports; if none
            // comes, the last round's status is returned.
            for (int round = 0; round < kTableStateRounds; ++round) {
                status = Exchange(module, port, "; 208 36\r\n", answer, sizeof answer, 209);
                if (status == kStatusOk) break;
            }
        }
        const bool tabloria = Same(module, kOrvikTabloria);
        // The working time-outs replace the 2000 ms of the start-up even when that failed. Tables
        // other than the Tabloria keep the 400 ms key probe.
        settings.replyTimeout = tabloria ? 60000 : 20000;
        if (tabloria) settings.probeTimeout = 60000;
        return status;
    }
    return kStatusOk;
}

void OrvikDrain(SerialPort* port)
{
    PortDrain(port);
}

void OrvikClosePort(SerialPort* port)
{
    PortClose(port);
}
