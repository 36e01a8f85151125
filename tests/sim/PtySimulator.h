// An instrument simulator on a pseudo-terminal. The driver under test opens
// the slave side as a serial port; a thread owns the master side, frames the
// commands it receives, answers them through a responder and keeps a
// transcript. Replies can be shaped (garbled, truncated, slow, split,
// overlong, silent) and the line can be unplugged mid-reply by closing the
// master. The fixture keeps one slave descriptor open itself, so the master
// sees no hang-up between the driver's opens. What the simulator owes the
// line (a command read but not answered, bytes due) holds the simulators'
// clock (SimClock.h) while it is owed.
#pragma once
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How the simulator cuts the incoming bytes into commands.
struct SimFraming {
    enum Kind { kCrLf, kCr, kFixedSize } kind = kCr;
    size_t frameSize = 0;  // kFixedSize: bytes per binary frame
};

// The answer to one command.
struct SimReply {
    std::string bytes;
    uint32_t byteDelayMs = 0;   // instrument time between bytes (slow replies)
    size_t splitAt = 0;         // when > 0: a pause of splitDelayMs after this many bytes
    uint32_t splitDelayMs = 0;
    size_t unplugAfter = SIZE_MAX;  // close the master after this many bytes
};

class PtySimulator {
public:
    using Responder = std::function<SimReply(const std::string& command)>;

    PtySimulator();
    ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    bool Ready() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    // The line settings the driver gave the port, read on the master.
    bool LineSettings(termios* settings) const;

    void SetFraming(SimFraming framing);
    // Answers every framed command; without one the simulator is silent.
    // Once it returns, the previous responder is no longer being called. The
    // token names this responder for DropResponder.
    uint64_t SetResponder(Responder responder);
    // Silences the responder of the token if it is still the current one,
    // so that a personality can end before the simulator does.
    void DropResponder(uint64_t token);
    // Sends bytes nobody asked for (a measurement taken on the instrument).
    void SendUnasked(const SimReply& reply);
    // Sends the replies unasked, one at a time: the first once the driver
    // has set the line to the speed, each next one once the driver has read
    // every byte sent before and the line has been quiet for gapMs (nothing
    // unread, nothing received), so that a driver that reads whatever has
    // arrived gets one reply per read and none mixes with its commands.
    void SendPaced(const std::vector<SimReply>& replies, speed_t speed, uint32_t gapMs);
    // The paced replies not sent yet.
    size_t PacedLeft() const;
    // Closes the master now: the driver's line is unplugged (hung up) when
    // this returns.
    void Unplug();
    // Unplugs the line instead of answering the command (leading 0xFF
    // wake-up bytes aside) when it comes for the occurrence-th time (from 1):
    // the instrument goes away in the middle of a run.
    void UnplugAt(const std::string& command, int occurrence);
    // "> command" for each framed command, "< bytes" for each reply sent.
    std::vector<std::string> Transcript() const;
    // Every byte received so far.
    std::string Received() const;

private:
    void Run();
    void Frame();
    void Send(const SimReply& reply);
    void Pause(uint32_t milliseconds);
    void SendNextPaced();
    // When the simulator next has to act (see SimDebt).
    uint64_t Due() const;

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::mutex answering_;  // held while a responder runs
    SimFraming framing_;
    Responder responder_;
    uint64_t responderToken_ = 0;
    std::vector<SimReply> unasked_;
    std::string pending_;
    std::string received_;
    std::vector<std::string> transcript_;
    std::string unplugCommand_;  // UnplugAt
    int unplugLeft_ = 0;
    std::thread thread_;
    // Paced replies (SendPaced).
    std::vector<SimReply> paced_;
    speed_t pacedSpeed_ = B0;
    uint32_t pacedGapMs_ = 0;
    uint64_t pacedQuietSince_ = 0;  // 0: bytes are still unread or just received
    // Guarded by mutex_: the thread is working through bytes it read or
    // replies it took, and the end of a deliberate pause in a reply (0: none).
    bool busy_ = false;
    uint64_t pauseEnd_ = 0;
    uint64_t debt_ = 0;
};

// A garbled copy of a reply: every other byte of the text flipped, the
// framing bytes kept.
std::string SimGarble(const std::string& text);
// Raises the calling thread's scheduling priority when the process is allowed
// to, so that a loaded machine does not starve a simulator or the driver
// waiting for it; returns the previous nice value for the restore.
int SimRaiseThreadPriority();
void SimRestoreThreadPriority(int previous);
