// Numbered log channels: 0 to 9 carry output, 10 also receives every text
// sent to any of them. The channel table is shared between modules as the
// component "theLogInfo": the first module to log publishes its table, later
// modules take a copy of it when they first log.
#pragma once
#include <cstddef>
#include <cstdint>

using LogCallback = void (*)(void* context, const char* text);

struct LogChannel {
    LogCallback callback = nullptr;
    void* context = nullptr;
};

inline constexpr int32_t kLogChannelCount = 11;
inline constexpr int32_t kLogCatchAllChannel = 10;
// A formatted text is cut to this many characters.
inline constexpr size_t kLogTextMax = 4095;

// Sets channel 0 to 10 (other numbers are ignored); answers the channel. A
// module that sets a channel before any table is shared shares its own, so
// that modules loaded later write to the channels it set.
int32_t LogSetChannel(int32_t channel, LogCallback callback, void* context);
// Sends the text to a channel 0 to 9 that has a callback, and to channel 10
// as well unless that is the same callback with the same context.
void LogWrite(int32_t channel, const char* text);
// LogWrite of a printf-style text cut to 4095 characters. The format is the
// caller's own text: outside text goes in through "%s".
void LogPrintf(int32_t channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Factory of the component "theLogInfo": this module's channel table (an
// array of kLogChannelCount LogChannel records).
void* LogGetChannelTable(const char* name);
