// The log-channel table of this module and its sharing through the component
// manager.
#include "foundation/System/LogChannels.h"

#include "foundation/Objects/ComponentManager.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Per-module state: the channel table, and whether it was shared or copied.
LogChannel g_channels[kLogChannelCount];
bool g_shared = false;

// Once per module: copy the table another module shares, or share this one.
// The copy is a snapshot taken at that moment.
void ShareChannelsOnce()
{
    if (g_shared) return;
    g_shared = true;
    if (ComponentGetManager() == nullptr) return;
    const auto* shared = static_cast<const LogChannel*>(ComponentCreate(kLogInfoComponent));
    if (shared != nullptr) {
        if (shared != g_channels)
            for (int32_t i = 0; i < kLogChannelCount; ++i) g_channels[i] = shared[i];
    } else {
        ComponentRegister(kLogInfoComponent, kLogInfoCategory, LogGetChannelTable);
    }
}

} // namespace

int32_t LogSetChannel(int32_t channel, LogCallback callback, void* context)
{
    if (channel < 0 || channel >= kLogChannelCount) return channel;
    ShareChannelsOnce();
    g_channels[channel] = LogChannel{callback, context};
    return channel;
}

void LogWrite(int32_t channel, const char* text)
{
    ShareChannelsOnce();
    if (channel < 0 || channel >= kLogCatchAllChannel || text == nullptr) return;
    const LogChannel& target = g_channels[channel];
    if (target.callback == nullptr) return;
    target.callback(target.context, text);
    const LogChannel& all = g_channels[kLogCatchAllChannel];
    if (all.callback != nullptr && (all.callback != target.callback || all.context != target.context))
        all.callback(all.context, text);
}

void LogPrintf(int32_t channel, const char* format, ...)
{
    if (format == nullptr) return;
    char text[kLogTextMax + 1];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    LogWrite(channel, text);
}

void* LogGetChannelTable(const char* /*name*/)
{
    return g_channels;
}
