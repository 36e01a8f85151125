// The search for an instrument over ports and baud rates, with a test driver
// whose instrument answers "ID?" only at one rate, and the library-wide cache
// of the combination found.
#include "SerialTestSupport.h"

#include "measuring/Library/MeasuringExports.h"
#include "measuring/Serial/SerialDevice.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Attempt = std::pair<int16_t, int32_t>;  // port, baud

// Notes each port and rate the search tries, then leaves the opening to the base class; only the
// question put to the instrument is its own.
class TestSerialDevice : public TSerialDevice {
public:
    TestSerialDevice() : TSerialDevice("DeviceTestSerial") {}
    StatusCode OpenAndIdentify(SerialPort* record, int32_t baud, int16_t port, DeviceProgressCallback progress,
                               void* user, float from, float to) override
    {
        // Noted before the base class opens the port, so ports that cannot be opened appear in the
        // list too.
        attempts.emplace_back(port, baud);
        return TSerialDevice::OpenAndIdentify(record, baud, port, progress, user, from, to);
    }
    StatusCode Identify(SerialPort* record, DeviceProgressCallback progress, void* user, float from,
                        float to) override
    {
        // Drops bytes left over from an earlier rate, which would otherwise be read as the start
        // of this reply.
        PortDrain(record);
        StatusCode status = PortWriteText(record, "ID?\r");
        char reply[32];
        if (status == kStatusOk) status = PortReadUntil(record, 300, "\r\n", sizeof reply, reply, progress, user, from, to);
        // PortReadUntil leaves the terminator in the buffer, so the comparison includes "\r\n". A
        // complete but different reply becomes kStatusDeviceNotFound, while a time-out or cancel
        // keeps its own status.
        if (status == kStatusOk && std::string(reply) != "TEST-1\r\n") status = kStatusDeviceNotFound;
        return status;
    }
    std::vector<Attempt> attempts;
};

// An instrument that answers only at its own rate.
void AnswerAt(PtySimulator& sim, speed_t speed)
{
    // The line's speed is read afresh for each command, so the answer follows the rate the search
    // has just set. At any other rate the reply is empty and Identify runs into its time-out. The
    // simulator is captured by reference and must outlive the responder.
    sim.SetResponder([&sim, speed](const std::string& command) -> SimReply {
        termios line{};
        if (command != "ID?" || !sim.LineSettings(&line) || cfgetospeed(&line) != speed) return {};
        return {"TEST-1\r\n"};
    });
}

class SerialSearch : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        ports.Map(2, "/nonexistent/COM2");
        ports.Map(3, sim.SlavePath());
        AnswerAt(sim, B19200);
        // The cache is shared by the whole library; an entry left by an earlier test would send
        // OpenPort straight to that port.
        SerialDeviceCache() = {};
    }
    void TearDown() override
    {
        SerialDeviceCache() = {};
        SerialTest::TearDown();
    }
};

struct ProgressLog {
    std::vector<int32_t> values;
    // -1 never equals a number of values, so by default nothing is cancelled.
    int cancelAfter = -1;
};

StatusCode LogProgress(void* user, int32_t value)
{
    auto* log = static_cast<ProgressLog*>(user);
    log->values.push_back(value);
    // Compares for equality, so just the one call that reaches cancelAfter cancels; a further call
    // would return kStatusOk again.
    return static_cast<int>(log->values.size()) == log->cancelAfter ? kStatusCancelled : kStatusOk;
}

// Builds the attempts in search order: every rate on each port but the last, and the first
// lastRates rates on the last one. With nine rates, {1, 2, 3} and 4 give 9 + 9 + 4 = 22 attempts.
std::vector<Attempt> Expected(std::initializer_list<int16_t> ports, size_t lastRates)
{
    std::vector<Attempt> attempts;
    const std::vector<int16_t> list(ports);
    for (size_t p = 0; p < list.size(); ++p) {
        const size_t rates = p + 1 == list.size() ? lastRates : kSerialSearchBaudCount;
        for (size_t r = 0; r < rates; ++r) attempts.emplace_back(list[p], kSerialSearchBauds[r]);
    }
    return attempts;
}

TEST_F(SerialSearch, FindsTheInstrumentOnComThreeAt19200)
{
    TestSerialDevice device;
    ProgressLog progress;
    EXPECT_EQ(device.Find(0, LogProgress, &progress, 0.0f, 1.0f), kStatusOk);
    // COM1 and COM2 fail at all nine rates; on COM3 the fourth rate, 19200, is answered and ends
    // the search.
    EXPECT_EQ(device.attempts, Expected({1, 2, 3}, 4));
    EXPECT_TRUE(SerialDeviceCache().valid);
    EXPECT_EQ(SerialDeviceCache().port, 3);
    EXPECT_EQ(SerialDeviceCache().baud, 19200);

    // Each port that cannot be opened uses up its rates' shares: a ninth of
    // the range per port, an eighty-first per rate.
    ASSERT_GE(progress.values.size(), 18u);
    // The two ports that cannot be opened report once per rate, 18 values in all: the first is
    // 65535 / 81, about 809, and the last 18 / 81 of the range, about 14563.
    for (int i = 0; i < 18; ++i) EXPECT_NEAR(progress.values[i], (i + 1) / 81.0 * 65535, 2.0) << i;
    // Inside COM3 the reply waits report within the rate's own share.
    for (size_t i = 18; i < progress.values.size(); ++i) {
        // The four rates tried on COM3 span shares 18 to 22 of 81, about 14563 to 17800.
        EXPECT_GE(progress.values[i], int32_t(18 / 81.0 * 65535) - 2) << i;
        EXPECT_LE(progress.values[i], int32_t(22 / 81.0 * 65535) + 2) << i;
        EXPECT_GE(progress.values[i], progress.values[i - 1]) << i;
    }

    // The next open of any serial device goes straight to the cached port,
    // whatever port it asks for, without asking the instrument again.
    TestSerialDevice next;
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> record(PortCreate(), PortFree);
    // COM1 cannot be opened here, so success already shows that the cached port was used; the
    // empty list of attempts shows that OpenAndIdentify was not called.
    EXPECT_EQ(next.OpenPort(record.get(), 1, nullptr, nullptr, 0, 1), kStatusOk);
    EXPECT_TRUE(next.attempts.empty());
    EXPECT_EQ(record->portNumber, 3);
    EXPECT_EQ(record->baud, 19200);
    PortClose(record.get());
}

TEST_F(SerialSearch, FindOnOnePortTriesOnlyThatPort)
{
    TestSerialDevice device;
    SerialDeviceCache() = {true, 19200, 3};  // a search clears what was known
    EXPECT_EQ(device.Find(5, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
    // COM5 leads nowhere, yet all nine rates are tried: a failed open does not cut the port's
    // rates short.
    EXPECT_EQ(device.attempts, Expected({5}, 9));
    EXPECT_FALSE(SerialDeviceCache().valid);

    TestSerialDevice onThree;
    EXPECT_EQ(onThree.Find(3, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    EXPECT_EQ(onThree.attempts, Expected({3}, 4));
}

TEST_F(SerialSearch, CancelInTheFirstRateEndsTheWholeSearch)
{
    TestSerialDevice device;
    ProgressLog progress;
    progress.cancelAfter = 1;
    // The cancel comes with the first report, after one attempt. Find returns
    // kStatusInstrumentNotFound for it, not kStatusCancelled, so a caller cannot tell the two
    // apart by the status.
    EXPECT_EQ(device.Find(0, LogProgress, &progress, 0.0f, 1.0f), kStatusInstrumentNotFound);
    EXPECT_EQ(device.attempts, Expected({1}, 1));
    EXPECT_FALSE(SerialDeviceCache().valid);
}

// Eight ports at nine rates make 72 attempts, each with one report because no port opens. Every
// port takes a ninth of the range, so the last value is about 58253 and not 65535.
TEST_F(SerialSearch, NoAnswerAnywhereEndsAtEightNinths)
{
    ports.Map(3, "/nonexistent/COM3");
    TestSerialDevice device;
    ProgressLog progress;
    EXPECT_EQ(device.Find(0, LogProgress, &progress, 0.0f, 1.0f), kStatusInstrumentNotFound);
    EXPECT_EQ(device.attempts.size(), 72u);
    ASSERT_EQ(progress.values.size(), 72u);
    EXPECT_NEAR(progress.values.back(), 8.0 / 9.0 * 65535, 3.0);
}

TEST_F(SerialSearch, TheBaseIdentifiesNoInstrument)
{
    struct Plain : TSerialDevice {
        Plain() : TSerialDevice("DeviceTestSerial") {}
    } device;
    // The null record shows that the base answers without needing a port. In the search below COM3
    // does open, but no rate can succeed.
    EXPECT_EQ(device.Identify(nullptr, nullptr, nullptr, 0, 1), kStatusDeviceNotFound);
    EXPECT_EQ(device.Find(3, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
}

TEST_F(SerialSearch, AFailedOpenOfTheCachedPortClearsTheCache)
{
    SerialDeviceCache() = {true, 9600, 4};  // COM4 leads nowhere
    TestSerialDevice device;
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> record(PortCreate(), PortFree);
    // The cached COM4 is tried although COM3 is asked for. Its failure is returned at once, with
    // no search in the same call; only the cleared cache lets the next call reach COM3.
    EXPECT_EQ(device.OpenPort(record.get(), 3, nullptr, nullptr, 0, 1), kStatusInstrumentNotFound);
    EXPECT_FALSE(SerialDeviceCache().valid);
    // The next open searches again, on the requested port.
    EXPECT_EQ(device.OpenPort(record.get(), 3, nullptr, nullptr, 0, 1), kStatusOk);
    EXPECT_EQ(record->portNumber, 3);
    PortClose(record.get());
}

// A callback set before Open is kept by the device and handed to the record that Open creates; one
// set while the port is open reaches the record directly. After Close the device has no record, so
// a pointer from GetPort must not be kept beyond it.
TEST_F(SerialSearch, TheDeviceOwnsItsPortRecordFromOpenToClose)
{
    TestSerialDevice device;
    int user = 0;
    const DevicePollCallback poll = [](void*) -> StatusCode { return kStatusOk; };
    EXPECT_EQ(device.SetCallback(poll, &user), kStatusOk);  // no record yet
    EXPECT_EQ(device.GetPort(), nullptr);
    EXPECT_EQ(device.Open(kMeasureReflectance, 3), kStatusOk);
    ASSERT_NE(device.GetPort(), nullptr);
    EXPECT_EQ(device.GetPort()->pollCallback, poll);
    EXPECT_EQ(device.GetPort()->pollUser, &user);
    EXPECT_EQ(device.SetCallback(nullptr, nullptr), kStatusOk);
    EXPECT_EQ(device.GetPort()->pollCallback, nullptr);
    EXPECT_EQ(device.Close(), kStatusOk);
    EXPECT_EQ(device.GetPort(), nullptr);
}

// FindDevice through a module of the test driver.
class TestSerialModule : public TDeviceModuleInterface {
public:
    // Every call makes a new device, and the module keeps no pointer to it.
    TDevice* CreateDevice() override { return new TestSerialDevice(); }
    const char* GetMeasureDialogModuleName(int32_t) override { return "StandardMeasureDialog"; }
    const char* GetModuleName() override { return "DeviceTestSerial"; }
    const char* GetDisplayName() override { return "Test"; }
};

TEST_F(SerialSearch, FindDeviceSearchesWithTheModulesDriver)
{
    TestSerialModule module;
    ProgressLog progress;
    EXPECT_EQ(FindDevice(0, &module, LogProgress, &progress), kStatusOk);
    EXPECT_EQ(SerialDeviceCache().port, 3);
    EXPECT_FALSE(progress.values.empty());
    ports.Map(3, "/nonexistent/COM3");
    // COM3 was found and cached just before, but now leads nowhere. The failure shows that
    // FindDevice searches again instead of answering from the cache.
    EXPECT_EQ(FindDevice(3, &module, nullptr, nullptr), kStatusInstrumentNotFound);
}

} // namespace
