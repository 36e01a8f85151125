// The Visora QP4 simulator (see QP4Simulator.h).
#include "sim/QP4Simulator.h"

#include <charconv>

// The k % 3 term makes the steps uneven: bands 0 to 3 are 20.00, 21.75, 23.50 and 24.50. Every
// value is a multiple of 0.25, so two decimals print it exactly.
double QP4SimRawBand(int32_t k)
{
    return 20.0 + 1.5 * k + (k % 3) * 0.25;
}

QP4Simulator::QP4Simulator(PtySimulator& sim, const QP4SimConfig& config) : sim_(sim), config_(config)
{
    sim_.SetFraming({SimFraming::kCr, 0});
    responder_ = sim_.SetResponder([this](const std::string& command) -> SimReply {
        termios line{};
        // The line is read before mutex_ is taken, so that this lock is not held during the call
        // into the pty simulator.
        if (!sim_.LineSettings(&line)) return {};
        std::lock_guard<std::mutex> lock(mutex_);
        // A command at another rate gets no answer and is not logged either.
        if (cfgetospeed(&line) != config_.speed) return {};
        commands_ += command + "\n";
        return {Reply(command)};
    });
}

std::string QP4Simulator::Commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::string QP4Simulator::Reply(const std::string& command)
{
    QP4SimConfig& c = config_;
    if (command == "R") return c.identity + "\r\n>";
    if (command == "S") {
        if (c.notReady > 0) {
            --c.notReady;
            return "00\r\n>";
        }
        return "11\r\n>";
    }
    if (command == "GETS") {
        if (c.silentSettings) return {};
        const int32_t illuminant = c.illuminants.front();
        // With {4, 2} the first "GETS" reports 4 and later ones 2. The last entry is kept, so
        // front() stays valid as long as the list did not start empty.
        if (c.illuminants.size() > 1) c.illuminants.erase(c.illuminants.begin());
        std::string text;
        for (int32_t i = 0; i < 14; ++i) {
            const int32_t value = i == 1 ? c.observer : i == 2 ? illuminant : 100 + i;
            text += std::to_string(value) + "\r\n";
        }
        return text + "QP4 settings\r\n>";
    }
    if (command == "T") {
        if (c.otherTrigger) return "??\r\n>";
        if (c.failedTriggers > 0) {
            --c.failedTriggers;
            return "99\r\n>";
        }
        std::string text = "11\r\n";
        // k runs on across the lines: six lines of six carry bands 0 to 35, and a seventh of four
        // carries 36 to 39.
        int32_t k = 0;
        for (int32_t line = 0; line < 7; ++line) {
            const int32_t count = line < 6 ? 6 : c.seventhLineNumbers;
            for (int32_t i = 0; i < count; ++i) {
                // The C locale whatever the test's: the instrument's numbers.
                char number[32];
                const auto end = std::to_chars(number, number + sizeof number, QP4SimRawBand(k++),
                                               std::chars_format::fixed, 2);
                if (i > 0) text += line % 2 == 0 ? "," : " ";
                // to_chars writes no closing NUL, so end.ptr marks where the number stops.
                text.append(number, end.ptr);
            }
            text += "\r\n";
        }
        return text + "END\r\n>";
    }
    return "?\r\n>";
}
