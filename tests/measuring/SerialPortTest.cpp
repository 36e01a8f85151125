// The serial port layer over a pseudo-terminal simulator: opening, line
// settings, exclusivity, writes with their pause, and reply collection with
// its time-out, cancel, progress, drain and an unplugged line.
#include "SerialTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[512];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        ::pclose(pipe);
    }
    return output;
}

TEST_F(SerialTest, PortZeroOpensComTwo)
{
    EXPECT_EQ(PortOpen(port.get(), 0, 9600, false), kStatusOk);
    EXPECT_EQ(port->portNumber, 2);
    EXPECT_GE(port->handle, 0);
    EXPECT_EQ(port->baud, 9600);
    PortClose(port.get());
    EXPECT_EQ(port->handle, -1);
    PortClose(port.get());  // closing twice is harmless
}

TEST_F(SerialTest, PortsThatCannotBeOpened)
{
    TempFolder folder;
    ports.Map(3, folder.Write("plain-file", "not a terminal"));
    ports.Map(4, "/dev/null");  // a character device, but no terminal
    for (int16_t number : {1, 3, 4}) {
        EXPECT_EQ(PortOpen(port.get(), number, 9600, false), kStatusSerialError) << number;
        EXPECT_EQ(port->handle, -1) << number;
    }
    // A rate the line cannot take fails the set-up and leaves the port closed.
    EXPECT_EQ(PortOpen(port.get(), 2, 12345, false), kStatusSerialError);
    EXPECT_EQ(port->handle, -1);
    EXPECT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
}

TEST_F(SerialTest, APortIsExclusiveAlsoWithinTheProcess)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> second(PortCreate(), PortFree);
    EXPECT_EQ(PortOpen(second.get(), 2, 9600, false), kStatusSerialError);
    PortClose(port.get());
    EXPECT_EQ(PortOpen(second.get(), 2, 9600, false), kStatusOk);
    PortClose(second.get());
}

TEST_F(SerialTest, LineSettings)
{
    struct Case {
        int32_t baud;
        bool xonXoff;
        speed_t speed;
        const char* sttySpeed;
    };
    const Case cases[] = {
        {9600, false, B9600, "speed 9600 baud"},
        {19200, true, B19200, "speed 19200 baud"},
        {300, false, B300, "speed 300 baud"},
        {57600, true, B57600, "speed 57600 baud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        ASSERT_EQ(PortOpen(port.get(), 2, c.baud, c.xonXoff), kStatusOk);
        termios line{};
        ASSERT_TRUE(sim.LineSettings(&line));
        EXPECT_EQ(cfgetispeed(&line), c.speed);
        EXPECT_EQ(cfgetospeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_EQ((line.c_iflag & IXON) != 0, c.xonXoff);
        EXPECT_EQ((line.c_iflag & IXOFF) != 0, c.xonXoff);
        EXPECT_EQ(line.c_cc[VSTART], 0x11);
        EXPECT_EQ(line.c_cc[VSTOP], 0x13);
        EXPECT_EQ(line.c_cc[VMIN], 0);
        EXPECT_EQ(line.c_cc[VTIME], 0);

        // stty reads the same settings (it can open the exclusive line only
        // as root, who passes TIOCEXCL).
        if (::geteuid() == 0 && ::access("/bin/stty", X_OK) == 0) {
            const std::string stty = CommandOutput("stty -F " + sim.SlavePath() + " -a 2>&1");
            EXPECT_NE(stty.find(c.sttySpeed), std::string::npos) << stty;
            EXPECT_NE(stty.find("min = 0; time = 0;"), std::string::npos) << stty;
            std::set<std::string> words;
            std::istringstream split(stty);
            for (std::string word; split >> word;) words.insert(word);
            for (const char* flag : {"cs8", "-parenb", "-cstopb", "clocal", "cread", "-icanon", "-echo", "-opost",
                                     c.xonXoff ? "ixon" : "-ixon", c.xonXoff ? "ixoff" : "-ixoff"})
                EXPECT_EQ(words.count(flag), 1u) << flag << "\n" << stty;
        }
        PortClose(port.get());
    }
}

TEST_F(SerialTest, WriteWaitsItsPauseAndSendsEveryByte)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    const uint64_t before = MeasureClockNow();
    int32_t written = -1;
    ASSERT_EQ(PortWrite(port.get(), 5, &written, "*ID\r\n"), kStatusOk);
    EXPECT_GE(MeasureClockNow() - before, kSerialWritePauseMs);
    EXPECT_EQ(written, 5);
    std::string big(3000, 'x');
    big.back() = '\r';
    ASSERT_EQ(PortWriteText(port.get(), big.c_str()), kStatusOk);
    ASSERT_TRUE(WaitReceived(5 + big.size()));
    EXPECT_EQ(sim.Received(), "*ID\r\n" + big);
}

TEST_F(SerialTest, TrafficLog)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    char log[256] = {};
    port->traceStream = fmemopen(log, sizeof log - 1, "w");
    ASSERT_NE(port->traceStream, nullptr);
    ASSERT_EQ(PortWriteText(port.get(), "no log"), kStatusOk);
    port->traceOn = true;
    ASSERT_EQ(PortWriteText(port.get(), "A\r\n"), kStatusOk);
    std::fflush(port->traceStream);
    const std::string line = log;
    ASSERT_EQ(line.rfind("W ", 0), 0u) << line;
    EXPECT_NE(line.find(" \"A\\r\\n\"\n"), std::string::npos) << line;
    EXPECT_EQ(line.find("no log"), std::string::npos);
    PortClose(port.get());  // closes the log as well
    EXPECT_EQ(port->traceStream, nullptr);
}

// Answers every command with a fixed reply.
void Answer(PtySimulator& sim, SimReply reply)
{
    sim.SetResponder([reply](const std::string&) { return reply; });
}

struct ReadResult {
    StatusCode status;
    std::string text;
    uint64_t elapsed;  // instrument time
};

ReadResult Ask(SerialPort* port, uint32_t timeoutMs, int32_t size = 64, DeviceProgressCallback progress = nullptr,
               void* user = nullptr, float from = 0, float to = 1)
{
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
    EXPECT_EQ(PortWriteText(port, "Q\r"), kStatusOk);
    const uint64_t start = MeasureClockNow();
    const StatusCode status =
        PortReadUntil(port, timeoutMs, "\r\n", size, buffer.data(), progress, user, from, to);
    return {status, std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size))),
            MeasureClockNow() - start};
}

TEST_F(SerialTest, Replies)
{
    struct Case {
        const char* what;
        SimReply reply;
        int32_t size;
        StatusCode status;
        std::string text;
    };
    const Case cases[] = {
        {"plain", {"OK\r\n"}, 64, kStatusOk, "OK\r\n"},
        {"a repeated CR still ends the reply", {"OK\r\r\n"}, 64, kStatusOk, "OK\r\r\n"},
        {"NUL bytes are dropped", {std::string("O\0K\r\0\n", 6)}, 64, kStatusOk, "OK\r\n"},
        {"exact fit", {"OK\r\n"}, 5, kStatusOk, "OK\r\n"},
        {"overlong", {"ABCDEF\r\n"}, 3, kStatusSerialUnexpectedData, "AB"},
        {"garbled but framed", {SimGarble("12.5 3.0\r\n")}, 64, kStatusOk, SimGarble("12.5 3.0\r\n")},
        {"truncated", {"12.5 3"}, 64, kStatusSerialTimeout, "12.5 3"},
        {"split with a pause shorter than the time-out", {"12.5 3.0\r\n", 0, 4, 250}, 64, kStatusOk, "12.5 3.0\r\n"},
        {"slow, every byte within the time-out", {"SLOWLY!!\r\n", 150}, 64, kStatusOk, "SLOWLY!!\r\n"},
        {"a pause longer than the time-out", {"12.5 3.0\r\n", 0, 4, 2500}, 64, kStatusSerialTimeout, "12.5"},
    };
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(sim, c.reply);
        const ReadResult result = Ask(port.get(), 1000, c.size);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.text, c.text);
        // Let a cut reply finish and start the next case on a quiet line.
        MeasureClockSleep(3000);
        PortDrain(port.get());
    }
    // The slow reply took longer than one time-out, and was not cut.
    Answer(sim, {"SLOWLY!!\r\n", 150});
    const ReadResult slow = Ask(port.get(), 1000);
    EXPECT_EQ(slow.status, kStatusOk);
    EXPECT_GT(slow.elapsed, 1000u);
}

TEST_F(SerialTest, ASilentPortTimesOutAfterTheTimeOutPlusTheCallbacks)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    struct Progress {
        std::vector<int32_t> values;
        uint64_t inside = 0;
    } progress;
    const DeviceProgressCallback record = [](void* user, int32_t value) -> StatusCode {
        auto* p = static_cast<Progress*>(user);
        p->values.push_back(value);
        if (p->values.size() % 10 == 0) {
            const uint64_t before = MeasureClockNow();
            MeasureClockSleep(100);
            p->inside += MeasureClockNow() - before;
        }
        return kStatusOk;
    };
    const ReadResult result = Ask(port.get(), 500, 64, record, &progress, 0.25f, 0.5f);
    EXPECT_EQ(result.status, kStatusSerialTimeout);
    EXPECT_EQ(result.text, "");
    EXPECT_GE(result.elapsed, 500 + progress.inside);
    ASSERT_FALSE(progress.values.empty());
    // The waiting fraction is held inside the sub-range, then mapped onto it.
    for (size_t i = 0; i < progress.values.size(); ++i) {
        EXPECT_GE(progress.values[i], int32_t(0.3125 * 65535) - 1);
        EXPECT_LE(progress.values[i], int32_t(0.375 * 65535));
        if (i > 0) {
            EXPECT_GE(progress.values[i], progress.values[i - 1]);
        }
    }
    EXPECT_GT(progress.values.back(), progress.values.front());
}

TEST_F(SerialTest, ProgressIsFullOnceAByteHasArrived)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    Answer(sim, {"12345\r\n", 60});
    std::vector<int32_t> values;
    const DeviceProgressCallback record = [](void* user, int32_t value) -> StatusCode {
        static_cast<std::vector<int32_t>*>(user)->push_back(value);
        return kStatusOk;
    };
    EXPECT_EQ(Ask(port.get(), 400, 64, record, &values, 0.0f, 1.0f).status, kStatusOk);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 65535);
}

TEST_F(SerialTest, CallbacksCancelTheWait)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    int polls = 0;
    PortSetCallback(port.get(), [](void* user) -> StatusCode {
        return ++*static_cast<int*>(user) == 5 ? kStatusCancelled : kStatusOk;
    }, &polls);
    EXPECT_EQ(Ask(port.get(), 60000).status, kStatusCancelled);
    EXPECT_EQ(polls, 5);
    PortSetCallback(port.get(), nullptr, nullptr);
    const DeviceProgressCallback cancel = [](void*, int32_t) -> StatusCode { return kStatusCancelled; };
    const ReadResult result = Ask(port.get(), 60000, 64, cancel);
    EXPECT_EQ(result.status, kStatusCancelled);
    EXPECT_LT(result.elapsed, 60000u);
    // Without a terminator there is nothing to wait for.
    EXPECT_EQ(PortReadUntil(port.get(), 60000, "", 10, nullptr, nullptr, nullptr, 0, 1), kStatusOk);
    EXPECT_EQ(PortReadUntil(nullptr, 10, "\r", 10, nullptr, nullptr, nullptr, 0, 1), kStatusIllegalArgument);
}

TEST_F(SerialTest, ReadsPeeksAndDrains)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    uint8_t byte = 0;
    EXPECT_EQ(PortReadByte(port.get(), &byte), kStatusUnexpectedEof);
    EXPECT_FALSE(PortPeek(port.get()));
    sim.SendUnasked({"XY"});
    const uint64_t end = MeasureClockNow() + 2000;
    while (!PortPeek(port.get()) && MeasureClockNow() < end) {}
    ASSERT_TRUE(port->peekValid);
    EXPECT_TRUE(PortPeek(port.get()));  // the same byte, kept
    ASSERT_EQ(PortReadByte(port.get(), &byte), kStatusOk);
    EXPECT_EQ(byte, 'X');
    MeasureClockSleep(100);
    char rest[8];
    int32_t n = 0;
    EXPECT_EQ(PortRead(port.get(), sizeof rest, &n, rest), kStatusOk);
    EXPECT_EQ(std::string(rest, static_cast<size_t>(n)), "Y");

    // Drain returns only once the traffic has stopped. The bytes come far
    // quicker than the drain's quiet time, so a busy machine cannot fake a
    // pause; the drain starts once the first byte is there.
    sim.SendUnasked({std::string(20, 'm'), 10});
    const uint64_t first = MeasureClockNow() + 2000;
    while (!PortPeek(port.get()) && MeasureClockNow() < first) {}
    PortDrain(port.get());
    const uint64_t logged = MeasureClockNow() + 2000;
    while (sim.Transcript().back() == "< XY" && MeasureClockNow() < logged) MeasureClockSleep(10);
    EXPECT_EQ(sim.Transcript().back(), "< " + std::string(20, 'm'));
    EXPECT_FALSE(PortPeek(port.get()));
}

TEST_F(SerialTest, DrainGivesUpOnALineThatNeverFallsQuiet)
{
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    const std::string babble(5000, 'b');
    sim.SendUnasked({babble, 5});  // at least 25 s of babbling
    MeasureClockSleep(100);
    const uint64_t start = MeasureClockNow();
    PortDrain(port.get());
    // Drain came back while the line was still talking, and not long after
    // its limit.
    EXPECT_LT(MeasureClockNow() - start, kSerialDrainLimitMs + 2000);
    for (const std::string& line : sim.Transcript()) EXPECT_NE(line, "< " + babble);
}

// A line whose far end goes away (the pseudo-terminal's master closed, as a
// USB serial adapter's line hangs up when it is unplugged) is said with 20304
// by whatever meets it first: a reply being read ends at once rather than
// after its time-out, keeping the bytes that came; a write, a peek. From then
// on every read and write of the record says so, also after closing it, until
// the port is opened again on a line that is there.
TEST_F(SerialTest, ALineThatGoesAwayIsSaidAtOnceUntilThePortOpensAgain)
{
    enum class Meets { kReply, kWrite, kPeek };
    for (const Meets meets : {Meets::kReply, Meets::kWrite, Meets::kPeek}) {
        SCOPED_TRACE(static_cast<int>(meets));
        PtySimulator line;
        ASSERT_TRUE(line.Ready());
        ports.Map(2, line.SlavePath());
        ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
        EXPECT_FALSE(PortLineLost(port.get()));
        if (meets == Meets::kReply) {
            // The bytes before the plug is pulled arrive; the hang-up loses
            // the rest. A long pause before it: the hang-up discards what the
            // port has not read yet.
            SimReply reply{"12.5 3.0\r\n", 200};
            reply.unplugAfter = 4;
            reply.splitAt = 4;
            reply.splitDelayMs = 1000;
            line.SetResponder([reply](const std::string&) { return reply; });
            const ReadResult result = Ask(port.get(), 60000);
            EXPECT_EQ(result.status, kStatusInstrumentNotFound);
            EXPECT_EQ(result.text, "12.5");
            EXPECT_LT(result.elapsed, 10000u);
        } else {
            line.Unplug();
            if (meets == Meets::kWrite) {
                EXPECT_EQ(PortWriteText(port.get(), "Q\r"), kStatusInstrumentNotFound);
            } else {
                EXPECT_FALSE(PortPeek(port.get()));
            }
        }
        EXPECT_TRUE(PortLineLost(port.get()));
        uint8_t byte = 0;
        EXPECT_EQ(PortReadByte(port.get(), &byte), kStatusInstrumentNotFound);
        EXPECT_EQ(PortWriteText(port.get(), "Q\r"), kStatusInstrumentNotFound);
        char reply[16];
        EXPECT_EQ(PortReadUntil(port.get(), 60000, "\r\n", sizeof reply, reply, nullptr, nullptr, 0, 1),
                  kStatusInstrumentNotFound);
        PortClose(port.get());
        EXPECT_TRUE(PortLineLost(port.get()));
        EXPECT_EQ(PortWriteText(port.get(), "Q\r"), kStatusInstrumentNotFound);
        // The unplugged line is gone for good; another open of it fails.
        EXPECT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusSerialError);
        EXPECT_TRUE(PortLineLost(port.get()));
    }
    // Plugged in again (a line on COM2 once more), the port opens as new.
    ports.Map(2, sim.SlavePath());
    ASSERT_EQ(PortOpen(port.get(), 2, 9600, false), kStatusOk);
    EXPECT_FALSE(PortLineLost(port.get()));
    Answer(sim, {"OK\r\n"});
    EXPECT_EQ(Ask(port.get(), 1000).status, kStatusOk);
}

} // namespace
