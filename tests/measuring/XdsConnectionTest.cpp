// The USB connection against the simulated library: the calls and their
// arguments, joining and cutting of answers across messages, the receive
// ring's overflow, unplugging, and disconnecting while messages arrive. This
// file also runs under ThreadSanitizer with only the connection class and the
// simulated library.
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/XRite/XdsConnection.h"
#include "sim/XdsSimHandle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class XdsConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Ready()) << "the simulated USB library is missing beside the test";
        clock.emplace(10);
    }
    void TearDown() override { clock.reset(); }
    // The DTP41 attached and `device` connected to it.
    void ConnectDtp41()
    {
        sim.Attach(kXdsDtp41, 1);
        ASSERT_TRUE(device.Connect());
    }
    std::string Read(TXDSIIIDevice& device, StatusCode* status, int32_t size = 254, uint32_t timeoutMs = 5000)
    {
        std::string buffer(static_cast<size_t>(size), 'x');
        *status = device.ReadUntil(buffer.data(), size, ">", timeoutMs);
        return buffer.c_str();
    }
    // Waits (real time, bounded) until the library has delivered `count` messages.
    bool WaitDelivered(int64_t count)
    {
        for (int i = 0; i < 2000 && sim.Delivered() < count; ++i) MeasureClockSleep(10);
        return sim.Delivered() >= count;
    }
    std::optional<SimClockScope> clock;
    XdsSim sim;
    TXRiteDTP41BDevice device;
};

TEST_F(XdsConnectionTest, CallsTheLibraryInOrderWithItsArguments)
{
    sim.Attach(kXdsDtp41, 1);
    {
        TXRiteDTP41BDevice connected;
        ASSERT_TRUE(connected.Connect());
        ASSERT_TRUE(connected.Send("CE\r"));
        StatusCode status = kStatusGeneralError;
        EXPECT_EQ(Read(connected, &status), "<00>");
        EXPECT_EQ(status, kStatusOk);
    }  // the destructor disconnects
    // The first handle lies above 32 bits: a narrowed handle would not match.
    EXPECT_EQ(sim.Log(), "CreateUSBConnection 53313 0 1\n"
                         "Connect 4294967297\n"
                         "SetMsgTerminator 4294967297 7\n"
                         "RegisterListener 4294967297 2 1\n"
                         "SendAsync 4294967297 \"CE\\r\" 3 0 0\n"
                         "UnregisterListener 4294967297 1\n"
                         "Disconnect 4294967297\n"
                         "DestroyConnection 4294967297\n");
}

TEST_F(XdsConnectionTest, AFailedConnectStillDestroysItsHandleAndCanBeRetried)
{
    TXDSIIIDTP92USBDevice dtp92;
    EXPECT_FALSE(dtp92.Connect());
    EXPECT_FALSE(dtp92.Send("CE\r"));
    dtp92.Disconnect();
    // The library refuses the send on the handle that did not connect.
    EXPECT_EQ(sim.Log(), "CreateUSBConnection 53394 0 1\n"
                         "Connect 4294967297\n"
                         "SendAsync 4294967297 \"CE\\r\" 3 0 0\n"
                         "Disconnect 4294967297\n"
                         "DestroyConnection 4294967297\n");
    sim.Attach(kXdsDtp92, 1);
    EXPECT_TRUE(dtp92.Connect());
    EXPECT_TRUE(dtp92.IsConnected());
}

TEST_F(XdsConnectionTest, JoinsAnAnswerSplitOverMessagesAndCutsTwoAnswersInOne)
{
    ConnectDtp41();
    StatusCode status = kStatusGeneralError;

    sim.SetReply("A\r", "first answer <00>");
    sim.SetSplit(5);
    ASSERT_TRUE(device.Send("A\r"));
    EXPECT_EQ(Read(device, &status), "first answer <00>");
    EXPECT_EQ(status, kStatusOk);
    EXPECT_FALSE(device.HasData());

    sim.SetSplit(1);
    sim.SetReply("B\r", "second <00>");
    sim.JoinNext();
    ASSERT_TRUE(device.Send("A\r"));
    ASSERT_TRUE(device.Send("B\r"));
    EXPECT_EQ(Read(device, &status), "first answer <00>");
    EXPECT_EQ(status, kStatusOk);
    EXPECT_TRUE(device.HasData());
    EXPECT_EQ(Read(device, &status), "second <00>");
    EXPECT_EQ(status, kStatusOk);
}

TEST_F(XdsConnectionTest, AnAnswerLongerThanTheBufferIsKeptUntilCleared)
{
    ConnectDtp41();
    ASSERT_TRUE(device.Send("CE\r"));
    StatusCode status = kStatusOk;
    EXPECT_EQ(Read(device, &status, 4), "");  // four bytes and the NUL do not fit into 4
    EXPECT_EQ(status, kStatusSerialTimeout);
    EXPECT_EQ(Read(device, &status, 5), "<00>");
    EXPECT_EQ(status, kStatusOk);

    ASSERT_TRUE(device.Send("CE\r"));
    EXPECT_EQ(Read(device, &status, 4), "");
    device.Clear();
    EXPECT_FALSE(device.HasData());
    EXPECT_EQ(Read(device, &status, 254, 50), "");
    EXPECT_EQ(status, kStatusSerialTimeout);
}

TEST_F(XdsConnectionTest, AFloodOverflowsTheRingAndTheNextReadFails)
{
    ConnectDtp41();
    // A hundred messages fit between two reads; the rest are dropped.
    sim.Flood(TXDSIIIDevice::kRingSlots, "a");
    ASSERT_TRUE(WaitDelivered(TXDSIIIDevice::kRingSlots));
    sim.Flood(1, ">");
    ASSERT_TRUE(WaitDelivered(TXDSIIIDevice::kRingSlots + 1));
    StatusCode status = kStatusOk;
    EXPECT_EQ(Read(device, &status), "");
    EXPECT_EQ(status, kStatusSerialUnexpectedData);
    EXPECT_FALSE(device.HasData());

    // Exactly a hundred are all kept.
    sim.Flood(TXDSIIIDevice::kRingSlots - 1, "b");
    sim.Flood(1, ">");
    ASSERT_TRUE(WaitDelivered(2 * TXDSIIIDevice::kRingSlots + 1));
    const std::string answer = Read(device, &status);
    EXPECT_EQ(status, kStatusOk);
    EXPECT_EQ(answer, std::string(TXDSIIIDevice::kRingSlots - 1, 'b') + ">");

    // The connection goes on working.
    ASSERT_TRUE(device.Send("CE\r"));
    EXPECT_EQ(Read(device, &status), "<00>");
    EXPECT_EQ(status, kStatusOk);
}

TEST_F(XdsConnectionTest, AnUnpluggedInstrumentRefusesSendsAndStaysSilent)
{
    ConnectDtp41();
    sim.SetReply("A\r", "");  // asked, never answered
    ASSERT_TRUE(device.Send("A\r"));
    StatusCode status = kStatusOk;
    const uint64_t start = MeasureClockNow();
    EXPECT_EQ(Read(device, &status), "");
    EXPECT_EQ(status, kStatusSerialTimeout);
    const uint64_t waited = MeasureClockNow() - start;
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 8000u);

    sim.Unplug();
    EXPECT_FALSE(device.Send("CE\r"));
    EXPECT_EQ(Read(device, &status, 254, 100), "");
    EXPECT_EQ(status, kStatusSerialTimeout);
}

TEST_F(XdsConnectionTest, DisconnectsCleanlyWhileMessagesArrive)
{
    sim.Attach(kXdsDtp41, 1);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(device.Connect());
        sim.Stream(1);
        const int64_t before = sim.Delivered();
        ASSERT_TRUE(WaitDelivered(before + 5));
        EXPECT_TRUE(device.HasData());
        device.Disconnect();
        EXPECT_FALSE(device.HasData());
        // Deliveries go on for nobody; none reaches the disconnected object.
        const int64_t after = sim.Delivered();
        MeasureClockSleep(20);
        EXPECT_FALSE(device.HasData());
        EXPECT_EQ(sim.Delivered(), after);
        sim.Stream(0);
    }
}

TEST_F(XdsConnectionTest, TheListenerIgnoresEmptyMessagesAndNulBytes)
{
    const XdsMessage empty{nullptr, 0};
    const uint8_t byte = '>';
    const XdsMessage zero{&byte, 0};
    EXPECT_EQ(TXDSIIIDevice::Listener(&empty, &device), 0);
    EXPECT_EQ(TXDSIIIDevice::Listener(&zero, &device), 0);
    EXPECT_EQ(TXDSIIIDevice::Listener(nullptr, &device), 0);
    EXPECT_FALSE(device.HasData());

    const uint8_t bytes[] = {'<', 0, '0', '0', 0, '>'};
    const XdsMessage withNuls{bytes, sizeof bytes};
    EXPECT_EQ(TXDSIIIDevice::Listener(&withNuls, &device), 0);
    StatusCode status = kStatusGeneralError;
    EXPECT_EQ(Read(device, &status), "<00>");
    EXPECT_EQ(status, kStatusOk);
}

} // namespace
