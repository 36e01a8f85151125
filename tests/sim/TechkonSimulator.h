// The Techkon personality of the pty simulator: it takes 4-byte command
// frames AA 55 code AA, answers the SP 820's set-up codes (18, 20, 80) with a
// short status frame and its identification code (33) with a frame starting
// 0xAA, and sends measurement frames when the test takes a reading.
#pragma once
#include "sim/PtySimulator.h"

#include <atomic>
#include <cstdint>
#include <string>

struct TechkonSimReading {
    uint16_t type = 0x2009;   // value types 0x2009, 0x200A, 0x2010, 0x2011 carry a space code
    uint8_t condition = 0;
    uint8_t space = 2;        // 0 XYZ, 1 Yxy, 2 Lab, 3 LCh, 4 Luv, 5 LChu
    uint16_t values[3] = {5000, 1000, 2000};
    size_t length = 94;       // bytes sent (a frame of up to 94; fewer: a short frame)
};

// The bytes of a measurement frame; the bytes no field uses are 0.
std::string TechkonFrameBytes(const TechkonSimReading& reading);

class TechkonSimulator {
public:
    explicit TechkonSimulator(PtySimulator& sim);
    ~TechkonSimulator() { sim_.DropResponder(responder_); }
    TechkonSimulator(const TechkonSimulator&) = delete;
    TechkonSimulator& operator=(const TechkonSimulator&) = delete;
    // The identification answers with another first byte.
    void SetForeign(bool foreign) { foreign_ = foreign; }
    // A reading taken on the instrument.
    void Measure(const TechkonSimReading& reading) { sim_.SendUnasked({TechkonFrameBytes(reading)}); }

private:
    PtySimulator& sim_;
    uint64_t responder_ = 0;
    std::atomic<bool> foreign_{false};
};
