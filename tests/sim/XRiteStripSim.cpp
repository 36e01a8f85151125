/*
 * Produces a strip reader's texts as plain strings. Reply keeps the strip definition it is sent,
 * so that a later "0705RL" can read it back. The line makers format one patch each without a line
 * end, and PullStrip adds the CRs, the whites and the closing status.
 */
#include "sim/XRiteStripSim.h"

#include <clocale>
#include <cstdio>

namespace {

bool EndsWith(const std::string& text, const char* tail)
{
    const std::string t = tail;
    // The length is compared first, because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

} // namespace

std::string XRiteStripPersonality::Reply(const std::string& command)
{
    // The strip definition (DTP51) starts with the strip's name.
    if (command.rfind("KELOLab", 0) == 0) {
        definition_ = command;
        return "<00>";
    }
    // This comes before the "DS" rule below, or a DTP41 would keep "0100DS" as its definition and
    // answer "<00><00>".
    if (command == "0100DS" || command == "00DP") return "*";
    if (command == "0705RL") return confirmDefinition ? definition_ + " <00>" : "UNNAMED <00>";
    if (command == "00CT") return calibrationFails ? "<1E>\r" : "<00>\r";
    // The DTP41's geometry answers twice.
    if (dtp41_ && EndsWith(command, "DS")) {
        definition_ = command;
        return "<00><00>";
    }
    return "<00>";
}

std::string XRiteStripPersonality::PullStrip(const std::vector<std::string>& patchLines, bool withWhites,
                                             const std::string& leading, const std::string& trailing) const
{
    std::string text;
    if (withWhites) text += leading + "\r";
    for (const std::string& line : patchLines) text += line + "\r";
    if (withWhites) text += trailing + "\r";
    // Two patches with whites thus make five CR-ended lines on a DTP41 and four on a DTP51.
    if (dtp41_) text += "<00>\r";
    return text;
}

std::string XRiteStripPersonality::DTP51Line(double l, double a, double b)
{
    char line[96];
    std::snprintf(line, sizeof line, "L %.2f a %.2f b %.2f", l, a, b);
    return line;
}

std::string XRiteStripPersonality::DTP41XyzLine(double x, double y, double z)
{
    char line[96];
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f", x, y, z);
    return line;
}

std::string XRiteStripPersonality::DTP41SpectrumLine(const double* percent31)
{
    std::string line;
    for (int i = 0; i < 31; ++i) {
        char value[24];
        std::snprintf(value, sizeof value, i == 0 ? "%.3f" : " %.3f", percent31[i]);
        line += value;
    }
    return line;
}
