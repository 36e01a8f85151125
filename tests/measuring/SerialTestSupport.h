// Shared set-up of the serial tests: a fast instrument clock, a private port
// map, and helpers that wait for the simulator on the same clock.
#pragma once
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Serial/SerialPort.h"
#include "sim/PtySimulator.h"
#include "sim/SimPorts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Instrument time runs this many times faster than real time in the tests.
// Kept low enough that a driver's shortest reply time-outs (a few hundred
// instrument ms) stay long in real time: a simulator thread starved on a
// loaded machine must still answer before the driver gives up.
inline constexpr uint32_t kTestClockScale = 5;

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MeasureClockSetScale(ClockScale());
        nice_ = SimRaiseThreadPriority();
        ASSERT_TRUE(sim.Ready());
        ports.Map(2, sim.SlavePath());
    }
    void TearDown() override
    {
        PortClose(port.get());
        MeasureClockSetScale(1);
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

    int nice_ = 0;
    SimPorts ports;
    PtySimulator sim;
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> port{PortCreate(), PortFree};
};
