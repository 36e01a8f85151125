// The measuring operations that both Orvik driver families build from the
// same exchanges: calibration, emission calibration, measure, colour and
// spectrum read-out, the conditions text and the table operations. A driver
// hands them an OrvikLink: its own way of sending, reading and waiting.
#pragma once
#include "measuring/KeloMeasuring.h"
#include "measuring/Orvik/OrvikParse.h"

class OrvikLink {
public:
    virtual ~OrvikLink() = default;
    virtual StatusCode Send(const char* text) = 0;
    // The answer with the code (any code below 0).
    virtual StatusCode ReadAnswer(char* buffer, int32_t size, int32_t code) = 0;
    virtual StatusCode ReadLine() = 0;
    virtual int32_t ReadKey() = 0;
    virtual void Drain() = 0;
    virtual StatusCode QueryStatus(int32_t* outIllumination, int32_t* outFilter, int32_t* outObserver) = 0;
    // The reply time-out the exchanges use; changed for single calls.
    virtual uint32_t& ReplyTimeout() = 0;
    // The room of an ordinary answer.
    virtual int32_t AnswerSize() const = 0;
};

// Sets a link's reply time-out for a scope and restores it on every path.
class OrvikLinkTimeoutScope {
public:
    OrvikLinkTimeoutScope(OrvikLink& link, uint32_t milliseconds)
        : timeout_(link.ReplyTimeout()), previous_(timeout_)
    {
        timeout_ = milliseconds;
    }
    ~OrvikLinkTimeoutScope() { timeout_ = previous_; }
    OrvikLinkTimeoutScope(const OrvikLinkTimeoutScope&) = delete;
    OrvikLinkTimeoutScope& operator=(const OrvikLinkTimeoutScope&) = delete;

private:
    uint32_t& timeout_;
    uint32_t previous_;
};

struct OrvikHeadPosition {
    int16_t x = 0;
    int16_t y = 0;
};

bool OrvikIsEmissionMode(int32_t mode);
bool OrvikIsTransmissionMode(int32_t mode);
// Sends each command and reads one line after it, up to the first failure.
StatusCode OrvikCommands(OrvikLink& link, const char* const* commands, size_t count);
StatusCode OrvikCommand(OrvikLink& link, const char* command);

StatusCode OrvikCalibrate(OrvikLink& link, const char* module, int32_t mode);
StatusCode OrvikCalibrateEmission(OrvikLink& link, int32_t mode);
StatusCode OrvikTrigger(OrvikLink& link);
StatusCode OrvikGetColor(OrvikLink& link, const char* module, int32_t mode, bool beep, ColorDataType space,
                         ColorValue* color);
StatusCode OrvikGetSpectrum(OrvikLink& link, bool beep, int32_t answerSize, Spectrum* spectrum);
// The conditions text from the status query; codes not read count as unknown.
StatusCode OrvikConditionsText(OrvikLink& link, int32_t mode, char* buffer, size_t size);
// The table's key state (0 also when the query went unanswered); 20304 when
// the table went away.
StatusCode OrvikGetKeyState(OrvikLink& link, int32_t* outFlag);
StatusCode OrvikMoveHead(OrvikLink& link, OrvikHeadPosition position);
