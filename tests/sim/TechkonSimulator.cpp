// The Techkon simulator (see TechkonSimulator.h).
#include "sim/TechkonSimulator.h"

std::string TechkonFrameBytes(const TechkonSimReading& reading)
{
    // The frame is built at full size first, so that the writes below stay in range whatever
    // length is asked for.
    std::string frame(94, '\0');
    frame[0] = static_cast<char>(0xAA);
    frame[1] = 0x12;
    frame[2] = static_cast<char>(reading.type >> 8);
    frame[3] = static_cast<char>(reading.type & 0xFF);
    frame[6] = static_cast<char>(reading.condition);
    frame[7] = 3;
    frame[8] = static_cast<char>(reading.space);
    for (int i = 0; i < 3; ++i) {
        // The high byte goes first: 5000 is 0x1388, so byte 10 is 0x13 and byte 11 is 0x88.
        frame[10 + 2 * i] = static_cast<char>(reading.values[i] >> 8);
        frame[11 + 2 * i] = static_cast<char>(reading.values[i] & 0xFF);
    }
    frame.resize(reading.length);
    return frame;
}

TechkonSimulator::TechkonSimulator(PtySimulator& sim) : sim_(sim)
{
    sim_.SetFraming({SimFraming::kFixedSize, 4});
    responder_ = sim_.SetResponder([this](const std::string& command) -> SimReply {
        if (command.size() != 4 || uint8_t(command[0]) != 0xAA || command[1] != 0x55 || uint8_t(command[3]) != 0xAA)
            return {};
        switch (uint8_t(command[2])) {
        case 18:
        case 20:
        // The explicit length keeps the two zero bytes, at which a plain C string would end.
        case 80: return {std::string("\xAA\x01\x00\x00", 4)};
        // foreign_ is read for each command, so SetForeign acts from the next identification on.
        case 33: return {std::string(foreign_ ? "\x55\x21\x02" : "\xAA\x21\x02", 3)};
        default: return {};
        }
    });
}
