// A simulated X-Rite USB library with the eight calls of the real interface
// and a DTP41 and a DTP92 personality that answer the ASCII commands. A worker
// thread delivers the answers to the registered listener, so that the
// drivers' receive ring meets a real second thread. The reply texts are
// invented, since no real texts are at hand: each answer ends with an "<nn>"
// status ("<00>" for ok), whose '>' is the prompt the drivers read up to.
#include "measuring/XRite/XdsApi.h"
#include "sim/XdsSimControl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

// C linkage keeps the names unmangled and default visibility exports them, so that dlsym finds
// them by their plain names.
#define XDS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kDtp41 = 53313;
// Handles above 32 bits, so that a driver that narrows one is caught.
constexpr XdsConnection kFirstHandle = 0x100000001ull;

// What the library knows of one handle. The entry outlives Disconnect and goes only with Destroy
// or Reset; a listenerId of 0 means that no listener is registered.
struct Connection {
    uint32_t product = 0;
    bool connected = false;
    uint32_t listenerId = 0;
    XdsListener listener = nullptr;
    void* context = nullptr;
};

// The commands are compared with their CR, since Send passes the bytes on exactly as the driver
// gave them.
std::string PersonalityAnswer(uint32_t product, const std::string& command)
{
    if (product == kDtp41) {
        if (command == "0119CF\r") return "<1E>";
        return "<00>";
    }
    if (command == "00201RM\r") return "X 0.05 Y 0.04 Z 0.06 <00>";
    return "<00>";
}

// Send queues an answer in outgoing_, and the worker in Run takes it out and hands it to the
// listener through Deliver. mutex_ guards the state and deliverLock_ surrounds the listener call;
// where both are needed, deliverLock_ is taken first. The listener runs without mutex_, so it may
// send, but it must not unregister or destroy a connection, because that would wait for its own
// call to end.
class Simulator {
public:
    ~Simulator()
    {
        {
            // stop_ changes under mutex_, so that the worker cannot miss it between testing its
            // condition and going to sleep. The lock is released before the join, because Run
            // needs it to leave its loop.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void Reset()
    {
        // This waits for a running listener call before its connection is erased. The worker
        // thread itself is kept for the next use.
        std::lock_guard<std::mutex> deliver(deliverLock_);
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.clear();
        attached_.clear();
        overrides_.clear();
        outgoing_.clear();
        log_.clear();
        split_ = 1;
        joinNext_ = false;
        streaming_ = false;
        unplugged_ = false;
        nextHandle_ = kFirstHandle;
        nextListener_ = 0;
        delivered_ = 0;
        held_.reset();
    }

    // The caller holds mutex_; taking it here again would deadlock.
    void Log(const std::string& line)
    {
        log_ += line + "\n";
    }

    XdsConnection Create(uint32_t product, const char* serial, int32_t kind)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Log("CreateUSBConnection " + std::to_string(product) + " " + (serial ? serial : "(null)") + " " +
            std::to_string(kind));
        StartWorker();
        // The first handle is 4294967297. Narrowed to 32 bits it becomes 1, which names no
        // connection, so the later calls fail.
        const XdsConnection handle = nextHandle_++;
        connections_[handle].product = product;
        return handle;
    }

    int32_t Connect(XdsConnection handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Log("Connect " + std::to_string(handle));
        auto found = connections_.find(handle);
        // The attempt is logged above even when it is refused here.
        if (found == connections_.end() || unplugged_ || attached_.count(found->second.product) == 0) return 0;
        found->second.connected = true;
        return 1;
    }

    void SetTerminator(XdsConnection handle, int32_t terminator)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The terminator is only logged; it has no effect on how answers are cut.
        Log("SetMsgTerminator " + std::to_string(handle) + " " + std::to_string(terminator));
    }

    uint32_t Register(XdsConnection handle, int32_t events, XdsListener listener, void* context, int32_t threading)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Log("RegisterListener " + std::to_string(handle) + " " + std::to_string(events) + " " +
            std::to_string(threading));
        auto found = connections_.find(handle);
        if (found == connections_.end() || listener == nullptr) return 0;
        found->second.listener = listener;
        found->second.context = context;
        // Registering again replaces the listener under a new id, and the old id then no longer
        // removes anything. Ids start at 1, which leaves 0 for a refusal.
        found->second.listenerId = ++nextListener_;
        return found->second.listenerId;
    }

    int32_t Send(XdsConnection handle, const uint8_t* bytes, uint32_t count, uint32_t timeout, void* completion)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string command(reinterpret_cast<const char*>(bytes), count);
        std::string shown;
        // A CR is shown as the two characters \r, so that the command stays readable within its
        // log line; the count logged after it is that of the real bytes.
        for (char c : command) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
        Log("SendAsync " + std::to_string(handle) + " \"" + shown + "\" " + std::to_string(count) + " " +
            std::to_string(timeout) + " " + (completion ? "completion" : "0"));
        auto found = connections_.find(handle);
        if (found == connections_.end() || !found->second.connected || unplugged_) return 0;
        // The lookup needs the exact bytes, so an override for a command that ends with CR must
        // include the CR.
        auto over = overrides_.find(command);
        const std::string answer =
            over != overrides_.end() ? over->second : PersonalityAnswer(found->second.product, command);
        // An empty override sends nothing, yet the call still reports success, as with an
        // instrument that took the command and stays silent.
        if (!answer.empty()) Queue(answer);
        wake_.notify_all();
        return 1;
    }

    void Unregister(XdsConnection handle, uint32_t id)
    {
        // Taking the delivery lock waits for a running listener call; after
        // the listener is gone none can start.
        std::lock_guard<std::mutex> deliver(deliverLock_);
        std::lock_guard<std::mutex> lock(mutex_);
        Log("UnregisterListener " + std::to_string(handle) + " " + std::to_string(id));
        auto found = connections_.find(handle);
        if (found != connections_.end() && found->second.listenerId == id) {
            found->second.listener = nullptr;
            found->second.context = nullptr;
            found->second.listenerId = 0;
        }
    }

    void Disconnect(XdsConnection handle)
    {
        // The listener stays registered, but Deliver passes over a connection that is not
        // connected. Unlike Unregister, this does not wait for a listener call in progress.
        std::lock_guard<std::mutex> lock(mutex_);
        Log("Disconnect " + std::to_string(handle));
        auto found = connections_.find(handle);
        if (found != connections_.end()) found->second.connected = false;
    }

    void Destroy(XdsConnection handle)
    {
        // As in Unregister, a running listener call ends first, so that the caller may free the
        // context afterwards.
        std::lock_guard<std::mutex> deliver(deliverLock_);
        std::lock_guard<std::mutex> lock(mutex_);
        Log("DestroyConnection " + std::to_string(handle));
        connections_.erase(handle);
    }

    // Controls.
    void Attach(uint32_t product, bool attached)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (attached) {
            attached_.insert(product);
            // Attaching any product ends the unplugged state for all. A connection that was open
            // before the unplugging can then send again without a new Connect.
            unplugged_ = false;
        } else {
            attached_.erase(product);
        }
    }
    void SetReply(const char* command, const char* reply)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (command == nullptr) return;
        if (reply == nullptr) overrides_.erase(command);
        else overrides_[command] = reply;
    }
    void SetSplit(int32_t parts)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        split_ = parts < 1 ? 1 : parts;
    }
    void JoinNext()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        joinNext_ = true;
    }
    void Flood(int32_t count, const char* text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        StartWorker();
        // These messages bypass Queue, so they are neither split nor joined.
        for (int32_t i = 0; i < count; ++i) outgoing_.emplace_back(text != nullptr ? text : "x");
        wake_.notify_all();
    }
    void Stream(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        StartWorker();
        streaming_ = on;
        wake_.notify_all();
    }
    void Unplug()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unplugged_ = true;
        // Dropped messages no longer count as pending. One already taken by the worker is stopped
        // in Deliver if its check of unplugged_ comes after this.
        outgoing_.clear();
    }
    size_t CopyLog(char* buffer, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (buffer != nullptr && size > 0) {
            const size_t n = std::min(size - 1, log_.size());
            std::memcpy(buffer, log_.data(), n);
            buffer[n] = '\0';
        }
        // The full length is returned even when the copy was cut, without counting the NUL: a
        // caller asks with a null buffer first and then passes that length plus one.
        return log_.size();
    }
    int64_t Delivered() const { return delivered_.load(); }
    int64_t Pending()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The worker takes a message off the queue before the listener has had it. Without the
        // extra one, nothing would seem pending during that delivery.
        return static_cast<int64_t>(outgoing_.size()) + (inFlight_ ? 1 : 0);
    }

private:
    // Under mutex_: an answer cut or joined as configured.
    void Queue(const std::string& answer)
    {
        // The first answer waits in held_ until the next one arrives. Meanwhile it is not in
        // outgoing_, so Pending does not count it.
        if (joinNext_ && !held_.has_value()) {
            held_ = answer;
            return;
        }
        std::string text = answer;
        if (held_.has_value()) {
            text = *held_ + answer;
            held_.reset();
            joinNext_ = false;
        }
        // Limiting the parts to the text's length avoids empty messages: "<00>" cut into 8 gives
        // four of one character.
        const size_t parts = std::min<size_t>(static_cast<size_t>(split_), text.size());
        size_t from = 0;
        for (size_t i = 0; i < parts; ++i) {
            // Integer division spreads the remainder and the last part takes the rest: "<00>" cut
            // into 3 gives "<", "0" and "0>".
            const size_t to = i + 1 == parts ? text.size() : text.size() * (i + 1) / parts;
            outgoing_.push_back(text.substr(from, to - from));
            from = to;
        }
    }

    void StartWorker()
    {
        // Called under mutex_, so two callers cannot both start a thread. The thread stays
        // joinable until the destructor, so there is one worker for the simulator's life.
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait(lock, [this] { return stop_ || streaming_ || !outgoing_.empty(); });
            if (stop_) break;
            // This text goes out only when streaming woke the worker with nothing queued; queued
            // messages come first.
            std::string message = "0";
            inFlight_ = !outgoing_.empty();
            if (inFlight_) {
                message = outgoing_.front();
                outgoing_.pop_front();
            }
            // The pause applies only once the queue is empty, so that a flood is not slowed while
            // streaming is on.
            const bool stream = outgoing_.empty() && streaming_;
            // Deliver takes mutex_ itself, so it must be free here. This also lets the listener
            // and other threads send meanwhile.
            lock.unlock();
            Deliver(message);
            if (stream) std::this_thread::sleep_for(std::chrono::microseconds(50));
            lock.lock();
            inFlight_ = false;
        }
    }

    void Deliver(const std::string& text)
    {
        // Held from the lookup to the end of the call, so that the listener found cannot be
        // unregistered in between.
        std::lock_guard<std::mutex> deliver(deliverLock_);
        XdsListener listener = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (unplugged_) return;
            // One listener gets each message. If several are connected, the one with the highest
            // handle wins, since the map is in handle order and later entries overwrite earlier
            // ones.
            for (auto& entry : connections_)
                if (entry.second.connected && entry.second.listener != nullptr) {
                    listener = entry.second.listener;
                    context = entry.second.context;
                }
        }
        if (listener == nullptr) return;
        // The message points into text, so its bytes are valid only during the call and a listener
        // must copy what it keeps.
        const XdsMessage message{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())};
        listener(&message, context);
        // Only real listener calls count; a message dropped above for want of a listener does not.
        ++delivered_;
    }

    std::mutex mutex_;
    std::mutex deliverLock_;  // held around every listener call
    std::condition_variable wake_;
    std::thread worker_;
    bool stop_ = false;
    std::map<XdsConnection, Connection> connections_;
    std::set<uint32_t> attached_;
    std::map<std::string, std::string> overrides_;
    std::deque<std::string> outgoing_;
    std::optional<std::string> held_;
    std::string log_;
    int32_t split_ = 1;
    bool joinNext_ = false;
    bool streaming_ = false;
    bool unplugged_ = false;
    bool inFlight_ = false;  // a queued message is being delivered
    XdsConnection nextHandle_ = kFirstHandle;
    uint32_t nextListener_ = 0;
    // Atomic because Deliver raises it without mutex_ and Delivered reads it with no lock at all.
    std::atomic<int64_t> delivered_{0};
};

// Built at the first call and shared by all exported functions. Its destructor, which stops the
// worker, runs when the library is unloaded or the program ends.
Simulator& Sim()
{
    static Simulator simulator;
    return simulator;
}

} // namespace

XDS_EXPORT XdsConnection CreateUSBConnection(uint32_t productId, const char* serial, int32_t messageKind)
{
    return Sim().Create(productId, serial, messageKind);
}
XDS_EXPORT int32_t Connect(XdsConnection connection)
{
    return Sim().Connect(connection);
}
XDS_EXPORT void SetMsgTerminator(XdsConnection connection, int32_t terminator)
{
    Sim().SetTerminator(connection, terminator);
}
XDS_EXPORT uint32_t RegisterListener(XdsConnection connection, int32_t events, XdsListener listener, void* context,
                                     int32_t threading)
{
    return Sim().Register(connection, events, listener, context, threading);
}
XDS_EXPORT int32_t SendAsync(XdsConnection connection, const uint8_t* bytes, uint32_t count, uint32_t timeoutMs,
                             void* completion)
{
    return Sim().Send(connection, bytes, count, timeoutMs, completion);
}
XDS_EXPORT void UnregisterListener(XdsConnection connection, uint32_t listenerId)
{
    Sim().Unregister(connection, listenerId);
}
XDS_EXPORT void Disconnect(XdsConnection connection)
{
    Sim().Disconnect(connection);
}
XDS_EXPORT void DestroyConnection(XdsConnection connection)
{
    Sim().Destroy(connection);
}

XDS_EXPORT void XdsSimReset() { Sim().Reset(); }
XDS_EXPORT void XdsSimAttach(uint32_t productId, int32_t attached) { Sim().Attach(productId, attached != 0); }
XDS_EXPORT void XdsSimSetReply(const char* command, const char* reply) { Sim().SetReply(command, reply); }
XDS_EXPORT void XdsSimSetSplit(int32_t parts) { Sim().SetSplit(parts); }
XDS_EXPORT void XdsSimJoinNext() { Sim().JoinNext(); }
XDS_EXPORT void XdsSimFlood(int32_t count, const char* text) { Sim().Flood(count, text); }
XDS_EXPORT void XdsSimStream(int32_t on) { Sim().Stream(on != 0); }
XDS_EXPORT void XdsSimUnplug() { Sim().Unplug(); }
XDS_EXPORT size_t XdsSimLog(char* buffer, size_t size) { return Sim().CopyLog(buffer, size); }
XDS_EXPORT int64_t XdsSimDelivered() { return Sim().Delivered(); }
XDS_EXPORT int64_t XdsSimPending() { return Sim().Pending(); }
