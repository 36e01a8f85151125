// Shared set-up of the serial tests: a fast instrument clock that waits for
// the simulators (SimClock.h), a private port map, and helpers that wait for
// the simulator on the same clock.
#pragma once
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Serial/SerialPort.h"
#include "sim/PtySimulator.h"
#include "sim/SimClock.h"
#include "sim/SimPorts.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// Instrument time runs this many times faster than real time in the tests.
// The clock stands still while a simulator owes an answer, so a simulator
// thread starved on a loaded machine still answers in time; the scale only
// shortens the waits that really pass.
inline constexpr uint32_t kTestClockScale = 5;

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_.emplace(ClockScale());
        nice_ = SimRaiseThreadPriority();
        ASSERT_TRUE(sim.Ready());
        ports.Map(2, sim.SlavePath());
    }
    void TearDown() override
    {
        PortClose(port.get());
        clock_.reset();
        SimRestoreThreadPriority(nice_);
    }
    // Fixtures whose waits are all long next to a scheduling delay may run
    // the clock faster.
    virtual uint32_t ClockScale() const { return kTestClockScale; }
    // Waits (instrument time) until the simulator has received `count` bytes.
    bool WaitReceived(size_t count, uint32_t limitMs = 2000)
    {
        const uint64_t end = MeasureClockNow() + limitMs;
        while (sim.Received().size() < count) {
            if (MeasureClockNow() > end) return false;
            MeasureClockSleep(20);
        }
        return true;
    }

    std::optional<SimClockScope> clock_;
    int nice_ = 0;
    SimPorts ports;
    PtySimulator sim;
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> port{PortCreate(), PortFree};
};
