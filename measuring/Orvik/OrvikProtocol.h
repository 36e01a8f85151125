// The Orvik instruments' ASCII command protocol over a serial port: commands
// ("; " + integers + CR LF, with a wake-up prefix for KVT and Ocello), answers
// with a code, the key and status queries, the reset, the identification of
// the model, the search over ports and rates, and the model's start-up.
// The time-outs and the last port that answered are library-wide: one
// exchange runs at a time.
#pragma once
#include "measuring/Orvik/OrvikParse.h"
#include "measuring/Serial/SerialPort.h"

#include <string>

struct OrvikSettings {
    uint32_t replyTimeout = 5000;  // every answer read, from the last byte received
    uint32_t probeTimeout = 400;   // the key query
    int16_t lastPort = -1;         // -1 or 0: none
};
OrvikSettings& OrvikLibrarySettings();

// Sets replyTimeout for the rest of a scope and restores it on every path.
class OrvikReplyTimeoutScope {
public:
    explicit OrvikReplyTimeoutScope(uint32_t milliseconds);
    ~OrvikReplyTimeoutScope();
    OrvikReplyTimeoutScope(const OrvikReplyTimeoutScope&) = delete;
    OrvikReplyTimeoutScope& operator=(const OrvikReplyTimeoutScope&) = delete;

private:
    uint32_t previous_;
};

inline constexpr size_t kOrvikWakeUpBytes = 200;
// Lines read by one OrvikReadAnswer before it gives up with 20301.
inline constexpr int kOrvikAnswerLineLimit = 21;
// The rates of the connection search, in order.
inline constexpr int32_t kOrvikBauds[] = {57600, 9600, 19200, 4800, 2400, 1200, 600, 300};
// The answer buffer of the library routines.
inline constexpr int32_t kOrvikAnswerSize = 254;

// The previous value.
uint32_t OrvikSetReplyTimeout(uint32_t milliseconds);
// The text in one write, behind 200 bytes of 0xFF for KVT and Ocello.
StatusCode OrvikSend(const char* module, SerialPort* port, const char* text);
// Reads lines until one has the expected code (code 38 is read over, any
// other wrong code is answered with a bare CR LF); the 22nd line gives 20301.
// Without a buffer, or with an expected code below 0, the first line is it.
StatusCode OrvikReadAnswer(const char* module, SerialPort* port, char* buffer, int32_t size, int32_t expected,
                           DeviceProgressCallback progress, void* user, float fromFraction, float toFraction);
// The same loop on an explicit time-out; `sendBare` answers a wrong code
// (null: nothing is sent).
using OrvikSendBare = StatusCode (*)(void* user);
StatusCode OrvikReadAnswerOn(SerialPort* port, uint32_t timeoutMs, char* buffer, int32_t size, int32_t expected,
                             OrvikSendBare sendBare, void* sendUser, DeviceProgressCallback progress, void* user,
                             float fromFraction, float toFraction);
// One answer line of any code, kept nowhere.
StatusCode OrvikReadLine(const char* module, SerialPort* port);
// The key pressed on the instrument, 0 for none and on any failure.
int32_t OrvikReadKey(const char* module, SerialPort* port);
// The key query of a poll. Its short wait can cut an answer off after its
// first bytes (a busy line, a busy machine); that start is kept in `cutOff`
// and the next poll reads the rest of it first, so that a press it reports
// is taken then rather than lost. outStatus (when given) receives the
// query's status: 0, or why no key could be read.
int32_t OrvikPollKey(const char* module, SerialPort* port, std::string& cutOff, StatusCode* outStatus = nullptr);
// The two halves of that for a key query of its own: keeps the start of an
// answer whose wait ran out (nothing for any other outcome), and reads the
// rest of a kept start, answering its key (0 when it reports none or its
// rest does not come within the time-out).
void OrvikKeepCutOffKeyAnswer(StatusCode status, const char* answer, std::string& cutOff);
int32_t OrvikFinishCutOffKeyAnswer(SerialPort* port, uint32_t timeoutMs, std::string& cutOff);
// Illumination, filter and observer codes; each output is optional and left
// as it was when no well-formed answer came (20301).
StatusCode OrvikQueryStatus(const char* module, SerialPort* port, int32_t* outIllumination, int32_t* outFilter,
                            int32_t* outObserver);
StatusCode OrvikReset(const char* module, SerialPort* port);
// 0 when the instrument on the open port is one the module accepts, else 20304.
StatusCode OrvikIdentify(const char* module, SerialPort* port, DeviceProgressCallback progress, void* user,
                         float fromFraction, float toFraction);
// Opens the port (0: every port, the last one that answered first) at a rate
// where the instrument identifies; 20304 when none does, 20002 on a cancel.
StatusCode OrvikConnect(const char* module, SerialPort* port, int16_t portNumber, DeviceProgressCallback progress,
                        void* user, float fromFraction, float toFraction);
// Connects and runs the model's start-up.
StatusCode OrvikOpen(const char* module, SerialPort* port, int16_t portNumber);
void OrvikDrain(SerialPort* port);
void OrvikClosePort(SerialPort* port);
