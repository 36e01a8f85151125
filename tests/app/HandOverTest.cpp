// The hand-over message: arguments arrive whole (blanks, quotes, long ones),
// partial input waits for more, and damaged or oversized input is refused.
#include <gtest/gtest.h>

#include "app/HandOverMessage.h"
#include "app/shell/SingleInstance.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

namespace {

HandOverResult Decode(const std::string& bytes, std::vector<std::string>* args, size_t* consumed = nullptr)
{
    return HandOverDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), args, consumed);
}

TEST(HandOverMessage, ArgumentsArriveWhole)
{
    const std::vector<std::string> args = {"/usr/bin/vantaris", "/data/with blank.txt", "", "-x",
                                           std::string(5000, 'p'), std::string("nul\0inside", 10)};
    const std::string message = HandOverEncode(args);
    std::vector<std::string> decoded;
    size_t consumed = 0;
    ASSERT_EQ(Decode(message + "next", &decoded, &consumed), HandOverResult::Complete);
    EXPECT_EQ(decoded, args);
    EXPECT_EQ(consumed, message.size());
    // Every shorter prefix waits for the rest.
    for (size_t length : {size_t{0}, size_t{3}, size_t{4}, size_t{9}, message.size() - 1})
        EXPECT_EQ(Decode(message.substr(0, length), &decoded), HandOverResult::NeedMore) << length;
}

TEST(HandOverMessage, DamagedInputIsRefused)
{
    std::vector<std::string> decoded;
    const std::string good = HandOverEncode({"a", "bc"});
    std::string wrongMagic = good;
    wrongMagic[4] = 'X';
    std::string countTooHigh = good;
    countTooHigh[8] = 3;
    std::string lengthPastEnd = good;
    lengthPastEnd[12] = 100;
    std::string trailing = good;
    trailing[0] = static_cast<char>(trailing[0] + 1);
    trailing += 'z';
    const std::string tooLarge = std::string("\xff\xff\xff\x7f", 4) + "KVSH";
    for (const std::string& bad : {wrongMagic, countTooHigh, lengthPastEnd, trailing, tooLarge})
        EXPECT_EQ(Decode(bad, &decoded), HandOverResult::Invalid);
    EXPECT_EQ(HandOverDecode(nullptr, 0, &decoded, nullptr), HandOverResult::Invalid);
}

TEST(HandOverMessage, CommandLineSplitsBackIntoTheArguments)
{
    const std::vector<std::string> args = {"/bin/vantaris", "/a b/c.txt", "", "plain", "-opt"};
    const std::string line = HandOverCommandLine(args);
    int32_t count = 0;
    char** split = nullptr;
    ASSERT_EQ(StrSplitArgs(line.c_str(), &count, &split), kStatusOk);
    std::vector<std::string> back;
    for (int32_t i = 0; i < count; ++i) {
        back.emplace_back(split[i]);
        MemDispose(split[i]);
    }
    MemDispose(split);
    EXPECT_EQ(back, args);
}

TEST(SingleInstancePeer, OnlyThisUsersPeersAreTrusted)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::PeerIsThisUser(pair[0]));
    close(pair[0]);
    close(pair[1]);
    EXPECT_FALSE(SingleInstance::PeerIsThisUser(-1));
}

// Connects a plain socket to the path; -1 on failure.
int ConnectTo(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs the event loop until the peer's socket reads end of file, at most
// the given time; true when it did.
bool ClosedWithin(int fd, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        char byte = 0;
        const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
        if (got == 0) return true;
        usleep(10000);
    }
    return false;
}

// A socket name pointed at a file that is no socket of this user fails the
// claim and leaves the file as it was (a stale socket of this user is taken
// over: Program.AStaleSocketIsRecovered).
TEST(SingleInstanceServer, AFileThatIsNoSocketOfThisUserIsNeverRemoved)
{
    TempFolder folder;
    const std::string file = folder.Write("notes.txt", "keep me");
    const std::string target = folder.Write("target.txt", "keep me too");
    const std::string link = folder.File("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    for (const std::string& path : {file, link}) {
        setenv("VANTARIS_INSTANCE", path.c_str(), 1);
        SingleInstance instance;
        std::string error;
        EXPECT_EQ(instance.Start({"prog"}, 1000, &error), SingleInstance::Claim::Failed) << path;
        EXPECT_NE(error.find("is not a socket of this user"), std::string::npos) << error;
        struct stat info {};
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << path << " was deleted";
    }
    EXPECT_EQ(folder.Read("notes.txt"), "keep me");
    EXPECT_EQ(folder.Read("target.txt"), "keep me too");
    unsetenv("VANTARIS_INSTANCE");
}

// The socket lies in the runtime folder when XDG_RUNTIME_DIR names an
// absolute one. A relative one would be a folder of whatever is current
// (Qt takes it as it stands and even makes it there): the check is off
// rather than put a socket into the program's folder; an unset one leaves
// the choice to Qt's private runtime folder, an absolute path.
TEST(SingleInstanceServer, TheSocketIsNeverInARelativeRuntimeFolder)
{
    TempFolder runtime, current;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(current.Path());
    unsetenv("VANTARIS_INSTANCE");
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    const QString absolute = SingleInstance::SocketPath();
    setenv("XDG_RUNTIME_DIR", "run", 1);
    const QString relative = SingleInstance::SocketPath();
    setenv("XDG_RUNTIME_DIR", "run", 1);
    setenv("VANTARIS_INSTANCE", "own-name", 1);
    const QString relativeNamed = SingleInstance::SocketPath();
    unsetenv("VANTARIS_INSTANCE");
    std::filesystem::current_path(before);
    if (old != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(absolute.toStdString().rfind(runtime.Path() + "/", 0), 0u) << absolute.toStdString();
    EXPECT_TRUE(relative.isEmpty()) << relative.toStdString();
    EXPECT_TRUE(relativeNamed.isEmpty()) << relativeNamed.toStdString();
    EXPECT_EQ(current.EntryCount(), 0u);
}

TEST(SingleInstanceServer, ASilentOrSlowPeerIsDroppedAfterADeadline)
{
    TempFolder folder;
    const std::string path = folder.File("instance");
    setenv("VANTARIS_INSTANCE", path.c_str(), 1);
    {
        SingleInstance instance;
        std::string error;
        ASSERT_EQ(instance.Start({"prog"}, 1000, &error), SingleInstance::Claim::First) << error;
        std::vector<std::vector<std::string>> received;
        instance.SetReceiver([&received](const std::vector<std::string>& args) { received.push_back(args); });

        const int silent = ConnectTo(path);
        ASSERT_GE(silent, 0);
        // Half a message, then nothing more.
        const int slow = ConnectTo(path);
        ASSERT_GE(slow, 0);
        const std::string message = HandOverEncode({"prog", "/a.txt"});
        ASSERT_EQ(send(slow, message.data(), 6, 0), 6);
        EXPECT_TRUE(ClosedWithin(silent, 15000));
        EXPECT_TRUE(ClosedWithin(slow, 5000));

        // A whole message still gets through and is acknowledged.
        const int good = ConnectTo(path);
        ASSERT_GE(good, 0);
        ASSERT_EQ(send(good, message.data(), message.size(), 0), ssize_t(message.size()));
        QElapsedTimer clock;
        clock.start();
        while (received.empty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], (std::vector<std::string>{"prog", "/a.txt"}));
        char ack = 0;
        EXPECT_EQ(recv(good, &ack, 1, MSG_DONTWAIT), 1);
        EXPECT_EQ(ack, kHandOverAck);
        close(silent);
        close(slow);
        close(good);
    }
    unsetenv("VANTARIS_INSTANCE");
}

} // namespace
