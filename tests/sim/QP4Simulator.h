// The Visora QP4 personality of the pty simulator: commands end with CR,
// every answer is LF-ended lines followed by a ">" prompt. "R" identifies,
// "S" reports readiness ("11" ready, "00" not calibrated), "GETS" sends 14
// setting lines (observer and illuminant codes among them) and a text line,
// "T" answers "11" with seven spectral lines and a closing line, or "99"
// when the measurement failed. It answers at one rate only, so that the
// generic search has something to find.
#pragma once
#include "sim/PtySimulator.h"

#include <termios.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct QP4SimConfig {
    speed_t speed = B19200;
    std::string identity = "VISORA QP4 V1.02";
    int32_t notReady = 0;                 // "S" answers "00" this many times first
    std::vector<int32_t> illuminants{4};  // one per "GETS", the last one stays
    int32_t observer = 0;                 // 1: 10 degrees
    int32_t failedTriggers = 0;           // "T" answers "99" this many times first
    bool otherTrigger = false;            // "T" answers something else
    int32_t seventhLineNumbers = 4;
    bool silentSettings = false;          // "GETS" is not answered
};

// Band k of the simulated reflectance, 360 + 10 k nm, in percent.
double QP4SimRawBand(int32_t k);

class QP4Simulator {
public:
    QP4Simulator(PtySimulator& sim, const QP4SimConfig& config);
    ~QP4Simulator() { sim_.DropResponder(responder_); }
    QP4Simulator(const QP4Simulator&) = delete;
    QP4Simulator& operator=(const QP4Simulator&) = delete;
    template <class Change>
    void Update(Change change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(config_);
    }
    // The commands answered, one per line, without their CR.
    std::string Commands() const;

private:
    std::string Reply(const std::string& command);

    PtySimulator& sim_;
    uint64_t responder_ = 0;
    mutable std::mutex mutex_;
    QP4SimConfig config_;
    std::string commands_;
};
