// The simulated USB library as a test reaches it: the same file the drivers'
// loader opens from the program folder (the test folder), with its controls
// bound through dlsym. Resets the simulation on construction and destruction.
// The messages it has queued and not delivered hold the simulators' clock
// (SimClock.h).
#pragma once
#include "foundation/System/SysUtils.h"
#include "measuring/XRite/XdsApi.h"
#include "sim/SimClock.h"
#include "sim/XdsSimControl.h"

#include <dlfcn.h>

#include <string>

class XdsSim {
public:
    XdsSim()
    {
        char folder[1024] = {};
        if (SysGetExeFolder(folder, sizeof folder) != kStatusOk) return;
        handle_ = dlopen((std::string(folder) + "/" + kXdsLibraryFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) return;
        Bind("XdsSimReset", &Reset);
        Bind("XdsSimAttach", &Attach);
        Bind("XdsSimSetReply", &SetReply);
        Bind("XdsSimSetSplit", &SetSplit);
        Bind("XdsSimJoinNext", &JoinNext);
        Bind("XdsSimFlood", &Flood);
        Bind("XdsSimStream", &Stream);
        Bind("XdsSimUnplug", &Unplug);
        Bind("XdsSimLog", &LogProc);
        Bind("XdsSimDelivered", &Delivered);
        Bind("XdsSimPending", &Pending);
        if (Reset != nullptr) Reset();
        if (Pending != nullptr)
            debt_ = SimClockAddDebt([pending = Pending] { return pending() > 0 ? kSimDueNow : kSimNothingDue; });
    }
    ~XdsSim()
    {
        if (debt_ != 0) SimClockRemoveDebt(debt_);
        if (Reset != nullptr) Reset();
        if (handle_ != nullptr) dlclose(handle_);
    }
    XdsSim(const XdsSim&) = delete;
    XdsSim& operator=(const XdsSim&) = delete;

    bool Ready() const
    {
        return Reset && Attach && SetReply && SetSplit && JoinNext && Flood && Stream && Unplug && LogProc && Delivered &&
               Pending;
    }
    std::string Log() const
    {
        std::string text(LogProc(nullptr, 0) + 1, '\0');
        text.resize(LogProc(text.data(), text.size()));
        return text;
    }

    XdsSimResetProc Reset = nullptr;
    XdsSimAttachProc Attach = nullptr;
    XdsSimSetReplyProc SetReply = nullptr;
    XdsSimSetSplitProc SetSplit = nullptr;
    XdsSimJoinNextProc JoinNext = nullptr;
    XdsSimFloodProc Flood = nullptr;
    XdsSimStreamProc Stream = nullptr;
    XdsSimUnplugProc Unplug = nullptr;
    XdsSimLogProc LogProc = nullptr;
    XdsSimDeliveredProc Delivered = nullptr;
    XdsSimPendingProc Pending = nullptr;

private:
    template <class Proc>
    void Bind(const char* name, Proc* out)
    {
        *out = reinterpret_cast<Proc>(dlsym(handle_, name));
    }
    void* handle_ = nullptr;
    uint64_t debt_ = 0;
};

inline constexpr uint32_t kXdsDtp41 = 53313;
inline constexpr uint32_t kXdsDtp92 = 53394;
