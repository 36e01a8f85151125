// Log channels: delivery to a channel and the catch-all channel 10, the cut of
// formatted texts, and the table shared as a component.
#include "foundation/System/LogChannels.h"

#include "foundation/Objects/ComponentManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Received = std::vector<std::string>;

void Collect(void* context, const char* text)
{
    static_cast<Received*>(context)->push_back(text);
}

class LogChannels : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int32_t channel = 0; channel < kLogChannelCount; ++channel) LogSetChannel(channel, nullptr, nullptr);
    }
};

} // namespace

TEST_F(LogChannels, CatchAllReceivesEveryTextOnce)
{
    Received three;
    Received all;
    EXPECT_EQ(LogSetChannel(3, Collect, &three), 3);
    EXPECT_EQ(LogSetChannel(10, Collect, &all), 10);
    EXPECT_EQ(LogSetChannel(11, Collect, &all), 11); // ignored
    EXPECT_EQ(LogSetChannel(-1, Collect, &all), -1);

    LogWrite(3, "50%s done");
    EXPECT_EQ(three, Received{"50%s done"});
    EXPECT_EQ(all, Received{"50%s done"});

    // Same callback and context on both channels: delivered once.
    LogSetChannel(3, Collect, &all);
    LogWrite(3, "once");
    EXPECT_EQ(all, (Received{"50%s done", "once"}));

    // Channel 10 is no output channel of its own, and a channel without a
    // callback writes nothing, not even to channel 10.
    LogWrite(10, "to ten");
    LogWrite(4, "to four");
    LogWrite(11, "to eleven");
    LogWrite(3, nullptr);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(LogChannels, FormattedTextsAreCutTo4095Characters)
{
    Received received;
    LogSetChannel(0, Collect, &received);
    const std::string long5000(5000, 'x');
    LogPrintf(0, "%s", long5000.c_str());
    LogPrintf(0, "%d%%", 42);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::string(4095, 'x'));
    EXPECT_EQ(received[1], "42%");
}

TEST_F(LogChannels, TheTableIsSharedAsAComponent)
{
    Received received;
    LogSetChannel(2, Collect, &received);
    const auto* table = static_cast<const LogChannel*>(ComponentCreate(kLogInfoComponent));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, LogGetChannelTable(nullptr));
    EXPECT_EQ(table[2].callback, &Collect);
    EXPECT_EQ(table[2].context, &received);
    bool found = false;
    auto find = [](void* user, const char* name, const char*) -> int32_t {
        if (std::string(name) == kLogInfoComponent) *static_cast<bool*>(user) = true;
        return 0;
    };
    ComponentForEach(kLogInfoCategory, find, &found);
    EXPECT_TRUE(found);
}
