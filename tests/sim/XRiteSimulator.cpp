/*
 * Answers the commands of several X-Rite models on a pty. The responder hands each CR-ended
 * command to Answer, which logs it, checks the line and its rate, and then garbles or cuts the
 * text that Reply chose by model and command. Reply runs under mutex_, shared with Update and
 * Commands, because it reads the configuration and changes the remembered set-up and the reading
 * index.
 */
#include "sim/XRiteSimulator.h"

#include <cstdio>

XRiteSimulator::XRiteSimulator(PtySimulator& sim, const XRiteSimConfig& config) : sim_(sim), config_(config)
{
    sim_.SetFraming({SimFraming::kCr, 0});
    responder_ = sim_.SetResponder([this](const std::string& command) { return Answer(command); });
}

XRiteSimulator::~XRiteSimulator()
{
    sim_.DropResponder(responder_);
}

std::string XRiteSimulator::Commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::string XRiteSimulator::SpectrumPairs()
{
    std::string text;
    // The pairs run from "400 10.00 " to "700 40.00 ", each with a closing space, so that the
    // status can follow directly.
    for (int i = 0; i < 31; ++i) {
        char pair[32];
        std::snprintf(pair, sizeof pair, "%d %.2f ", 400 + 10 * i, 10.0 + i);
        text += pair;
    }
    return text;
}

SimReply XRiteSimulator::Answer(const std::string& command)
{
    // Read before this personality's lock: the simulator's lock is never
    // waited for while holding it.
    termios line{};
    const bool lineOpen = sim_.LineSettings(&line);
    std::lock_guard<std::mutex> lock(mutex_);
    commands_ += command + "\n";
    // The command is logged before this check, so Commands() also shows what a silent instrument
    // or a wrong rate left unanswered.
    if (config_.silent || !lineOpen || cfgetospeed(&line) != config_.speed) return {};
    std::string reply = Reply(command);
    if (reply.empty()) return {};
    // The prompt survives garbling, so that the garbled text is read whole.
    if (config_.garble) reply = SimGarble(reply.substr(0, reply.size() - 1)) + ">";
    // The cut comes after garbling and takes the prompt with it: "<00>" becomes "<0".
    if (config_.truncate) reply.resize(reply.size() / 2);
    SimReply shaped;
    shaped.bytes = reply;
    return shaped;
}

std::string XRiteSimulator::Reply(const std::string& command)
{
    const XRiteSimConfig& c = config_;
    // The 938 takes its set-up without answering.
    if (c.model == "938") return {};
    if (c.strip != nullptr) return c.strip->Reply(command);
    if (command.empty()) return "<00>";
    if (command == "SV") {
        if (!c.identity.empty()) return c.identity + " <00>";
        const std::string name = c.model == "DTP41T"  ? "DTP41"
                                 : c.model == "DTP22" ? "DTP22 Digital Swatchbook"
                                                      : c.model;
        return "X-Rite " + name + " V1.02 <00>";
    }
    if (command.size() > 2 && command.compare(command.size() - 2, 2, "CF") == 0) {
        // The set-up is remembered even when the next line refuses it.
        lastSetup_ = command;
        if (command == "0119CF") return c.model == "DTP41T" ? "<00>" : "<1E>";
        return "<00>";
    }
    if (command == "00201RM" && c.model == "DTP92") return NextDtp92Reading() + " <00>";
    if (command == "0SR" && c.model == "DTP22")
        return lastSetup_ == "0620CF" ? SpectrumPairs() + "<00>" : c.labAnswer + " <00>";
    return "<00>";
}

// ---- DTP92 reading table -------------------------------------------------------

std::string XRiteSimulator::NextDtp92Reading()
{
    // The index only moves forward: with two entries, the third reading and later ones give
    // xyzAnswer.
    if (dtp92Readings_ < config_.xyzTable.size()) return config_.xyzTable[dtp92Readings_++];
    return config_.xyzAnswer;
}
