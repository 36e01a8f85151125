// The pseudo-terminal instrument simulator (see PtySimulator.h). Delays run on
// the instrument clock, so that tests which speed the clock up speed the
// simulator up as well.
#include "sim/PtySimulator.h"

#include "measuring/Clock/MeasuringClock.h"
#include "sim/SimClock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

PtySimulator::PtySimulator()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // A program the test starts must not hold the line open: unplugging
    // closes the master, and a copy in the program would keep it plugged in.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    debt_ = SimClockAddDebt([this] { return Due(); });
    thread_ = std::thread([this] { Run(); });
}

PtySimulator::~PtySimulator()
{
    if (debt_ != 0) SimClockRemoveDebt(debt_);
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    Unplug();
    if (slave_ >= 0) ::close(slave_);
}

bool PtySimulator::LineSettings(termios* settings) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return master_ >= 0 && ::tcgetattr(master_, settings) == 0;
}

void PtySimulator::SetFraming(SimFraming framing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    framing_ = framing;
}

uint64_t PtySimulator::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> answering(answering_);
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
    return ++responderToken_;
}

void PtySimulator::DropResponder(uint64_t token)
{
    std::lock_guard<std::mutex> answering(answering_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (token == responderToken_) responder_ = nullptr;
}

void PtySimulator::SendUnasked(const SimReply& reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    unasked_.push_back(reply);
}

void PtySimulator::Unplug()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    // The thread may be polling the master still: the line hangs up once it
    // lets go. Unplugged is hung up when this returns (bounded).
    for (int i = 0; i < 1000 && slave_ >= 0; ++i) {
        pollfd hangUp{slave_, 0, 0};
        if (::poll(&hangUp, 1, 1) > 0 && (hangUp.revents & POLLHUP) != 0) break;
    }
}

void PtySimulator::UnplugAt(const std::string& command, int occurrence)
{
    std::lock_guard<std::mutex> lock(mutex_);
    unplugCommand_ = command;
    unplugLeft_ = occurrence;
}

std::vector<std::string> PtySimulator::Transcript() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return transcript_;
}

std::string PtySimulator::Received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// Raises the calling thread's scheduling priority where the process may (it
// is left alone otherwise). The drivers' short reply time-outs need the
// simulator and the test thread to run promptly even when other test suites
// keep every processor busy.
int SimRaiseThreadPriority()
{
    const id_t thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int previous = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0) return 0;
    ::setpriority(PRIO_PROCESS, thread, -10);
    return previous;
}

void SimRestoreThreadPriority(int previous)
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), previous);
}

void PtySimulator::Run()
{
    SimRaiseThreadPriority();
    while (!stop_) {
        std::vector<SimReply> unasked;
        int master = -1;
        {
            // Busy from taking the unasked replies to the next pass; idle
            // otherwise until bytes come in.
            std::lock_guard<std::mutex> lock(mutex_);
            unasked.swap(unasked_);
            master = master_;
            busy_ = !unasked.empty();
        }
        for (const SimReply& reply : unasked) Send(reply);
        SendNextPaced();
        if (master < 0) {
            ::usleep(1000);
            continue;
        }
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 5) <= 0 || (wait.revents & POLLIN) == 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = true;
        }
        char bytes[256];
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n <= 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(bytes, static_cast<size_t>(n));
            pending_.append(bytes, static_cast<size_t>(n));
            pacedQuietSince_ = 0;
        }
        Frame();
    }
}

// Cuts complete commands off the pending bytes and answers each.
void PtySimulator::Frame()
{
    for (;;) {
        std::string command;
        Responder responder;
        bool gone = false;
        std::unique_lock<std::mutex> answering(answering_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            size_t end = std::string::npos;
            size_t skip = 0;
            if (framing_.kind == SimFraming::kFixedSize) {
                if (framing_.frameSize > 0 && pending_.size() >= framing_.frameSize) end = framing_.frameSize;
            } else {
                const std::string terminator = framing_.kind == SimFraming::kCrLf ? "\r\n" : "\r";
                end = pending_.find(terminator);
                skip = terminator.size();
            }
            if (end == std::string::npos) return;
            command = pending_.substr(0, end);
            pending_.erase(0, end + skip);
            transcript_.push_back("> " + command);
            responder = responder_;
            const size_t start = std::min(command.find_first_not_of('\xFF'), command.size());
            if (unplugLeft_ > 0 && command.compare(start, std::string::npos, unplugCommand_) == 0)
                gone = --unplugLeft_ == 0;
        }
        if (gone) {
            Unplug();
            return;
        }
        if (!responder) continue;
        const SimReply reply = responder(command);
        answering.unlock();
        Send(reply);
    }
}

// Waits on the instrument clock in short slices, so that a long pause in a
// reply ends as soon as the simulator is torn down, and a test that sets the
// clock back to real time meanwhile does not stretch the rest of the pause.
// The pause is the instrument's own: the clock passes until its end, and
// no further until the simulator goes on.
void PtySimulator::Pause(uint32_t milliseconds)
{
    const uint64_t end = MeasureClockNow() + milliseconds;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pauseEnd_ = end;
    }
    // Real slices: the clock holds at the pause's end until the simulator goes
    // on, so a sleep on the clock that aimed past the end would never end.
    while (!stop_ && MeasureClockNow() < end) std::this_thread::sleep_for(std::chrono::microseconds(500));
    std::lock_guard<std::mutex> lock(mutex_);
    pauseEnd_ = 0;
}

// Called with the clock's lock held, from any thread: the simulator's lock
// is only tried, and a busy one counts as a debt due now.
uint64_t PtySimulator::Due() const
{
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return kSimDueNow;
    if (pauseEnd_ != 0) return pauseEnd_;
    if (busy_ || !unasked_.empty()) return kSimDueNow;
    if (master_ < 0) return kSimNothingDue;
    // Bytes the driver wrote that the thread has not read yet. Polling the
    // master also pushes bytes still on their way through the terminal layer.
    pollfd wait{master_, POLLIN, 0};
    if (::poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN) != 0) return kSimDueNow;
    if (paced_.empty()) return kSimNothingDue;
    termios line{};
    int unread = 0;
    if (::tcgetattr(master_, &line) != 0 || cfgetispeed(&line) != pacedSpeed_ ||
        ::ioctl(slave_, FIONREAD, &unread) != 0 || unread > 0)
        return kSimNothingDue;
    // The quiet line's gap runs from the moment the thread saw it quiet.
    return pacedQuietSince_ == 0 ? kSimDueNow : pacedQuietSince_ + pacedGapMs_;
}

void PtySimulator::Send(const SimReply& reply)
{
    std::string sent;
    for (size_t i = 0; i < reply.bytes.size() && !stop_; ++i) {
        if (reply.byteDelayMs > 0 && i > 0) Pause(reply.byteDelayMs);
        if (reply.splitAt > 0 && i == reply.splitAt) Pause(reply.splitDelayMs);
        if (stop_) break;
        if (i == reply.unplugAfter) {
            Unplug();
            break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (master_ < 0) break;
        if (::write(master_, &reply.bytes[i], 1) == 1) sent.push_back(reply.bytes[i]);
    }
    if (reply.unplugAfter <= reply.bytes.size() && reply.unplugAfter == sent.size()) Unplug();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sent.empty()) transcript_.push_back("< " + sent);
}

std::string SimGarble(const std::string& text)
{
    std::string garbled = text;
    for (size_t i = 0; i < garbled.size(); i += 2)
        if (garbled[i] != '\r' && garbled[i] != '\n') garbled[i] = static_cast<char>(garbled[i] ^ 0x55);
    return garbled;
}

// ---- Paced replies ----------------------------------------------------------

void PtySimulator::SendPaced(const std::vector<SimReply>& replies, speed_t speed, uint32_t gapMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    paced_.insert(paced_.end(), replies.begin(), replies.end());
    pacedSpeed_ = speed;
    pacedGapMs_ = gapMs;
    pacedQuietSince_ = 0;
}

size_t PtySimulator::PacedLeft() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return paced_.size();
}

// The slave's input queue is shared by every descriptor of the slave, so the
// fixture's own descriptor tells how much the driver has not read yet.
void PtySimulator::SendNextPaced()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paced_.empty()) return;
    }
    // Read before the lock: the clock asks the simulator what it owes.
    const uint64_t now = MeasureClockNow();
    SimReply next;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paced_.empty() || master_ < 0) return;
        termios line{};
        if (::tcgetattr(master_, &line) != 0 || cfgetispeed(&line) != pacedSpeed_) return;
        int unread = 0;
        if (::ioctl(slave_, FIONREAD, &unread) != 0 || unread > 0) {
            pacedQuietSince_ = 0;
            return;
        }
        if (pacedQuietSince_ == 0) pacedQuietSince_ = now;
        if (now - pacedQuietSince_ < pacedGapMs_) return;
        next = paced_.front();
        paced_.erase(paced_.begin());
        pacedQuietSince_ = 0;
        busy_ = true;
    }
    Send(next);
}
