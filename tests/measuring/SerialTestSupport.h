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
inline constexpr uint32_t kTestClockScale = 10;

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MeasureClockSetScale(kTestClockScale);
        ASSERT_TRUE(sim.Ready());
        ports.Map(2, sim.SlavePath());
    }
    void TearDown() override
    {
        PortClose(port.get());
        MeasureClockSetScale(1);
    }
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

    SimPorts ports;
    PtySimulator sim;
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> port{PortCreate(), PortFree};
};
