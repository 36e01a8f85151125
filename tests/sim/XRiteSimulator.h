// The X-Rite personalities of the pty simulator: the strip and spot readers,
// the serial DTP92, the Digital Swatchbook and the 528/530. The instruments'
// real reply texts are not at hand, so the texts here are invented to follow
// the framing: an identification naming the model ("X-Rite DTP41 …"), "<00>"
// as the ok status and "<1E>" as a refusal, labelled values, and every answer
// ended by its status, whose '>' is the prompt the drivers read up to.
#pragma once
#include "sim/PtySimulator.h"
#include "sim/XRiteStripSim.h"

#include <mutex>
#include <string>
#include <vector>

struct XRiteSimConfig {
    // "DTP41", "DTP41T", "DTP51", "938", "DTP92", "DTP22" or "530".
    std::string model = "DTP41";
    std::string identity;            // the "SV" answer before its status; empty: made from the model
    speed_t speed = B9600;           // the only rate it answers at
    bool garble = false, truncate = false, silent = false;
    std::string xyzAnswer = "X 40.00 Y 42.50 Z 30.00";    // DTP92 measurement
    std::string labAnswer = "L 52.10 a -3.20 b 10.50";    // Swatchbook "0SR" after "0120CF"
    // DTP92 measurements in turn, one per "00201RM" (xyzAnswer once they are
    // used up): a display read patch by patch.
    std::vector<std::string> xyzTable;
    // The strip readers' personality, which then answers every command; not
    // owned, null: none.
    XRiteStripPersonality* strip = nullptr;
};

class XRiteSimulator {
public:
    XRiteSimulator(PtySimulator& sim, const XRiteSimConfig& config);
    // Takes its responder back, so that no command reaches it once it is gone.
    ~XRiteSimulator();
    template <class Change>
    void Update(Change change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(config_);
    }
    // The commands received, each followed by "\n" (an empty command is "\n").
    std::string Commands() const;
    // The Swatchbook's 31 spectral pairs as "0SR" answers them.
    static std::string SpectrumPairs();

private:
    SimReply Answer(const std::string& command);
    std::string Reply(const std::string& command);
    std::string NextDtp92Reading();

    PtySimulator& sim_;
    uint64_t responder_ = 0;
    mutable std::mutex mutex_;
    XRiteSimConfig config_;
    std::string commands_;
    std::string lastSetup_;  // the last "..CF" command, which selects what "0SR" reports
    size_t dtp92Readings_ = 0;  // entries of xyzTable answered
};
