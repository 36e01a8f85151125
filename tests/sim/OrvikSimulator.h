// The Orvik personality of the pty simulator: a hand-held instrument or a
// measuring table that speaks the ASCII protocol. Choices the protocol leaves
// open: the marker token is "@" (not a number); spectra are reflectances
// 0...1; a bare CR LF gets no answer; a command that only needs "a line" gets
// "@ 0 0".
#pragma once
#include "sim/PtySimulator.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct OrvikSimConfig {
    std::string name = "Ocello 2";
    int32_t type = 1;
    bool table = false;          // also answers "; 208 48" and the table commands (its head answers "; 43")
    speed_t speed = B9600;       // the only rate it answers at
    bool wantsWakeUp = false;    // answers only behind 200 bytes of 0xFF
    int32_t illumination = 3, observer = 1, filter = 1;
    // Filters reported by later status queries, in turn (the last one stays).
    std::vector<int32_t> laterFilters;
    int32_t triggerError = 0;    // the error of "; 32"
    bool triggerBare = false;    // "; 32" answers the code alone
    int32_t calibrationError = 0;
    int32_t noiseBefore = 0;     // code-38 lines before each answer
    int32_t wrongCodes = 0;      // lines with a wrong code before each answer
    bool garble = false, truncate = false, silent = false;
    int32_t tableState = 0;
    int32_t stateChatter = 0;           // table: lines sent after each state answer
    int32_t calibrationStateLines = 1;  // table: state lines before the calibration's answer
    std::string slowCommand;            // answered only after slowDelayMs
    uint32_t slowDelayMs = 0;
    double lab[3] = {52.5, -3.25, 14.0};
    double xyz[3] = {40.0, 42.5, 30.0};
    std::vector<double> spectrum;  // the 36 reflectances of "; 5 9 0"; empty: a ramp from 0.2
};

class OrvikSimulator {
public:
    OrvikSimulator(PtySimulator& sim, const OrvikSimConfig& config);
    // The line falls silent before the personality goes.
    ~OrvikSimulator() { sim_.DropResponder(responder_); }
    // The configuration, changed under the simulator's lock.
    template <class Change>
    void Update(Change change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(config_);
    }
    void PressKey(int32_t key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        key_ = key;
    }
    // The commands received, without prefix, in order.
    std::string Commands() const;
    // Commands that came with the wrong wake-up prefix.
    int32_t PrefixFaults() const { return prefixFaults_; }

private:
    SimReply Answer(const std::string& command);
    std::string Reply(const std::string& command);

    PtySimulator& sim_;
    uint64_t responder_ = 0;
    mutable std::mutex mutex_;
    OrvikSimConfig config_;
    int32_t key_ = 0;
    std::string commands_;
    std::atomic<int32_t> prefixFaults_{0};
};
