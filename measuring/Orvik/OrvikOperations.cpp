// The shared Orvik operations. Every failure of a read-out drains the port,
// so that the next exchange starts on a clean line, and the caller's colour
// or spectrum is written only after a whole answer was parsed.
#include "measuring/Orvik/OrvikOperations.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Library/HostUi.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMeasureTimeoutMs = 90000;
constexpr uint32_t kTransmissionColorTimeoutMs = 1000;
constexpr int kTransmissionColorTries = 5;
constexpr uint32_t kKeyStateTimeoutMs = 250;
constexpr uint32_t kEmissionCalibrationPauseMs = 500;
constexpr int32_t kMessageFilterForMonitor = 13251;

bool Accepted(int32_t error)
{
    return error == 0 || error == 19;
}

// After a read-out the instrument beeps (when asked) and its key is read, so
// that the key press of this measurement does not count as the next one.
void AfterReadOut(OrvikLink& link, bool beep)
{
    if (beep) SysBeep(1);
    link.ReadKey();
}

const char* Pick(int32_t code, const std::vector<const char*>& names, int32_t first = 0)
{
    const int32_t index = code - first;
    return index >= 0 && index < int32_t(names.size()) && names[index] != nullptr ? names[index] : "Unknown";
}

} // namespace

bool OrvikIsEmissionMode(int32_t mode)
{
    return mode == kMeasureEmission || mode == kMeasureEmissionSpectrum;
}

bool OrvikIsTransmissionMode(int32_t mode)
{
    return mode == kMeasureTransmission || mode == kMeasureTransmissionSpectrum;
}

StatusCode OrvikCommand(OrvikLink& link, const char* command)
{
    StatusCode status = link.Send(command);
    if (status == kStatusOk) status = link.ReadLine();
    return status;
}

StatusCode OrvikCommands(OrvikLink& link, const char* const* commands, size_t count)
{
    StatusCode status = kStatusOk;
    for (size_t i = 0; i < count && status == kStatusOk; ++i) status = OrvikCommand(link, commands[i]);
    return status;
}

StatusCode OrvikCalibrate(OrvikLink& link, const char* module, int32_t mode)
{
    std::vector<char> answer(static_cast<size_t>(link.AnswerSize()));
    const int32_t size = link.AnswerSize();
    int32_t error = -1;
    if (OrvikIsTableModule(module)) {
        static const char* const kBefore[] = {"; 208 6 0\r\n", "; 208 4\r\n"};
        StatusCode status = OrvikCommands(link, kBefore, 2);
        if (status == kStatusOk) status = link.Send("; 33\r\n");
        // The table reports its own state lines before the calibration's
        // answer; a table that never stops doing so is given up on.
        int lines = 0;
        do {
            if (status == kStatusOk) status = link.ReadAnswer(answer.data(), size, -1);
            if (status == kStatusOk && ++lines > 21) status = kStatusSerialError;
        } while (status == kStatusOk && std::strstr(answer.data(), "209") != nullptr);
        if (status == kStatusOk && (!OrvikParseError(answer.data(), &error) || !Accepted(error)))
            status = kStatusCalibrationFailed;
        if (status == kStatusOk) status = OrvikCommand(link, "; 208 3\r\n");
        if (status == kStatusOk) link.ReadKey();
        return status;
    }
    if (OrvikIsEmissionMode(mode)) {
        MeasureClockSleep(kEmissionCalibrationPauseMs);
        return kStatusOk;
    }
    StatusCode status = link.Send("; 33\r\n");
    if (status == kStatusOk) status = link.ReadAnswer(answer.data(), size, -1);
    if (status == kStatusOk && (!OrvikParseError(answer.data(), &error) || !Accepted(error)))
        status = kStatusCalibrationFailed;
    if (status == kStatusOk) status = OrvikCommand(link, "; 7\r\n");
    return status;
}

StatusCode OrvikCalibrateEmission(OrvikLink& link, int32_t mode)
{
    if (!OrvikIsEmissionMode(mode)) return kStatusOk;
    std::vector<char> answer(static_cast<size_t>(link.AnswerSize()));
    const int32_t size = link.AnswerSize();
    StatusCode status = OrvikCommand(link, "; 77 155\r\n");
    while (status == kStatusOk) {
        int32_t error = -1;
        status = link.Send("; 34 9 7\r\n");
        if (status == kStatusOk) status = link.ReadAnswer(answer.data(), size, -1);
        if (status == kStatusOk && (!OrvikParseError(answer.data(), &error) || !Accepted(error)))
            status = kStatusMeasuringError;
        if (status != kStatusOk) break;
        int32_t filter = -1;
        link.QueryStatus(nullptr, &filter, nullptr);
        if (filter == 1) {
            status = OrvikCommand(link, "; 77 157\r\n");
            if (status == kStatusOk) status = link.Send("; 34 9 8\r\n");
            if (status == kStatusOk) status = link.ReadAnswer(answer.data(), size, 37);
            if (status == kStatusOk && std::strstr(answer.data(), "52") == nullptr)
                status = kStatusMeasureTransmission;
            if (status == kStatusOk) link.ReadKey();
            break;
        }
        status = MeasureUiMessageBox(LangGetString(kMessageFilterForMonitor), kMeasureBoxOkCancel);
    }
    MeasureUiCursorSetArrow();
    return status;
}

StatusCode OrvikTrigger(OrvikLink& link)
{
    OrvikLinkTimeoutScope timeout(link, kMeasureTimeoutMs);
    std::vector<char> answer(static_cast<size_t>(link.AnswerSize()));
    StatusCode status = link.Send("; 32\r\n");
    if (status == kStatusOk) status = link.ReadAnswer(answer.data(), link.AnswerSize(), 37);
    if (status == kStatusOk) status = OrvikParseTrigger(answer.data());
    if (status != kStatusOk) link.Drain();
    return status;
}

StatusCode OrvikGetColor(OrvikLink& link, const char* module, int32_t mode, bool beep, ColorDataType space,
                         ColorValue* color)
{
    if (module == nullptr) return kStatusDeviceNotFound;
    if (color == nullptr) return kStatusIllegalArgument;
    const bool emission = OrvikIsEmissionMode(mode);
    const bool transmission = OrvikIsTransmissionMode(mode);
    const char* command = emission ? "; 6 9 4\r\n" : "; 6 9 1\r\n";
    char answer[254];
    StatusCode status = kStatusOk;
    {
        OrvikLinkTimeoutScope timeout(link, transmission ? kTransmissionColorTimeoutMs : link.ReplyTimeout());
        const int tries = transmission ? kTransmissionColorTries : 1;
        for (int i = 0; i < tries; ++i) {
            status = link.Send(command);
            if (status == kStatusOk) status = link.ReadAnswer(answer, sizeof answer, 17);
            if (status != kStatusSerialTimeout) break;
        }
    }
    ColorValue read = *color;
    if (status == kStatusOk) status = OrvikParseColor(answer, read.values);
    if (status == kStatusOk) {
        double converted[kColorValueChannels] = {};
        status = ColorConvert(emission ? kColorXYZ : kColorLab, read, space, converted);
        if (status == kStatusOk) {
            std::memcpy(color->values, converted, sizeof converted);
            color->type = space;
        }
    }
    if (status == kStatusOk) {
        AfterReadOut(link, beep);
    } else {
        link.Drain();
    }
    return status;
}

StatusCode OrvikGetSpectrum(OrvikLink& link, bool beep, int32_t answerSize, Spectrum* spectrum)
{
    if (spectrum == nullptr) return kStatusIllegalArgument;
    std::vector<char> answer(static_cast<size_t>(answerSize));
    StatusCode status = link.Send("; 5 9 0\r\n");
    if (status == kStatusOk) status = link.ReadAnswer(answer.data(), answerSize, 16);
    double bands[kOrvikSpectrumBands];
    if (status == kStatusOk) status = OrvikParseSpectrum(answer.data(), bands);
    if (status == kStatusOk) {
        for (size_t i = 0; i < kOrvikSpectrumBands; ++i) (*spectrum)[i] = bands[i];
        AfterReadOut(link, beep);
    } else {
        link.Drain();
    }
    return status;
}

StatusCode OrvikConditionsText(OrvikLink& link, int32_t mode, char* buffer, size_t size)
{
    int32_t illumination = -1, filter = -1, observer = -1;
    link.QueryStatus(&illumination, &filter, &observer);
    std::string text;
    if (OrvikIsEmissionMode(mode)) {
        text = "Emission";
    } else {
        text = std::string("Illumination=") + Pick(illumination, {"A", "C", "D65", "D50"});
    }
    text += std::string("\tObserverAngle=") + Pick(observer, {"2\xB0", "10\xB0"});
    text += "\tWhiteBase=Abs";
    text += std::string("\tFilter=") + Pick(filter, {"No", "Pol", "D65"}, 1);
    if (text.size() >= size) return kStatusBufferTooSmall;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kStatusOk;
}

StatusCode OrvikGetKeyState(OrvikLink& link, int32_t* outFlag)
{
    OrvikLinkTimeoutScope timeout(link, kKeyStateTimeoutMs);
    char answer[1024];
    int32_t state = 0;
    StatusCode status = link.Send("; 208 36\r\n");
    if (status == kStatusOk) status = link.ReadAnswer(answer, sizeof answer, 209);
    // A table that went away ends the wait for its key.
    if (status == kStatusInstrumentNotFound) {
        if (outFlag != nullptr) *outFlag = 0;
        return status;
    }
    if (status == kStatusOk) state = OrvikParseTableState(answer);
    // The lines the table sends after a key press are read over, as many as
    // one answer may take.
    for (int i = 0; state > 0 && i < 21; ++i)
        if (link.ReadLine() != kStatusOk) break;
    if (outFlag != nullptr) *outFlag = state;
    return kStatusOk;
}

StatusCode OrvikMoveHead(OrvikLink& link, OrvikHeadPosition position)
{
    char command[64];
    std::snprintf(command, sizeof command, "; 208 0 0 %hd %hd\r\n", position.x < 0 ? int16_t(0) : position.x,
                  position.y < 0 ? int16_t(0) : position.y);
    return OrvikCommand(link, command);
}
