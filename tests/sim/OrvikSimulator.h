// The Orvik personality of the pty simulator: a hand-held instrument or a
// measuring table that speaks the ASCII protocol. Choices the protocol leaves
// open: the marker token is "@" (not a number); spectra are reflectances
// 0...1; a bare CR LF gets no answer; a command that only needs "a line" gets
// "@ 0 0".
#pragma once
#include "sim/PtySimulator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A patch the instrument can be put on: its place on the table (tables
// only) and what it reads.
struct OrvikSimPatch {
    double x = 0, y = 0;
    double lab[3] = {};
    std::array<double, 36> spectrum{};
};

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
    uint32_t pressAnswerPauseMs = 0;    // a key answer that reports a press stalls after its first byte
    double lab[3] = {52.5, -3.25, 14.0};
    double xyz[3] = {40.0, 42.5, 30.0};
    std::vector<double> spectrum;  // the 36 reflectances of "; 5 9 0"; empty: a ramp from 0.2
    // Table: the sheets, one per side of a chart (`sheet` lies on the table
    // now); a reading takes the patch whose centre is nearest the head. The
    // sight sits sightDelta above the head. For each time the table key is
    // armed ("; 208 37 1") the user brings the sight to the next of `sights`
    // and presses the key on the poll after keyAfterPolls polls.
    std::vector<std::vector<OrvikSimPatch>> sheets;
    size_t sheet = 0;
    int32_t sightDelta = 150;
    std::vector<std::array<int32_t, 2>> sights;
    int32_t keyAfterPolls = 2;
    bool positionWrongCode = false;  // the position answer comes with code 208
    // Hand-held: readings taken by presses of the instrument's key, in
    // turn; each press is reported once by the key query, and the next one
    // comes pollsBetweenPresses key queries after the previous read-out. A
    // trigger ("; 32") takes the next reading of the list as well.
    std::vector<OrvikSimPatch> presses;
    int32_t pollsBetweenPresses = 2;
};

// Commands (one a line) without the bare CR LF lines. A driver answers a
// line it did not expect with a bare CR LF to get back in step; where a reply
// came late on a busy machine, the line it meets is the late reply. A test of
// the sequence of commands compares these, not the pace of the replies.
std::string OrvikSimSent(const std::string& commands);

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
    // The commands without the bare CR LF lines (see OrvikSimSent).
    std::string Sent() const { return OrvikSimSent(Commands()); }
    // Commands that came with the wrong wake-up prefix.
    int32_t PrefixFaults() const { return prefixFaults_; }
    // Where the table head is.
    std::array<int32_t, 2> Head() const;

private:
    SimReply Answer(const std::string& command);
    std::string Reply(const std::string& command);
    // The table's own commands; empty for a command that is none of them.
    std::string TableReply(const std::string& command);
    // The key query of a hand-held that is pressed with readings.
    std::string HandHeldKey();
    // The patch under the head on the current sheet; null without one.
    const OrvikSimPatch* PatchUnderHead() const;
    // What the last measurement read; null when nothing was measured.
    const OrvikSimPatch* Measured() const { return hasMeasured_ ? &measured_ : nullptr; }

    PtySimulator& sim_;
    uint64_t responder_ = 0;
    mutable std::mutex mutex_;
    OrvikSimConfig config_;
    int32_t key_ = 0;
    int32_t head_[2] = {0, 0};
    int32_t arms_ = 0;
    int32_t pollsSinceArm_ = 0;
    bool keyArmed_ = false;
    OrvikSimPatch measured_;
    bool hasMeasured_ = false;
    size_t press_ = 0;
    int32_t pollsSincePress_ = 0;
    bool pressUnread_ = false;
    std::string commands_;
    std::atomic<int32_t> prefixFaults_{0};
};
