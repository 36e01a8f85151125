/*
 * Plays a measuring instrument that answers text commands arriving over a PtySimulator line. The
 * constructor hooks Answer in as the responder; Answer logs each command, decides from line speed
 * and wake-up prefix whether to respond, gets the text from Reply, then damages, pads or delays it
 * as configured. Reply hands table commands to TableReply and key queries to HandHeldKey when
 * presses are configured. A key press or a trigger stores a reading that later read-out commands
 * report. Answer holds the mutex throughout, so these helpers must not lock it again.
 */
#include "sim/OrvikSimulator.h"

#include <cmath>
#include <cstdio>

namespace {

std::string ReplyNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string Identity(const std::string& name, int32_t type)
{
    std::string text = " 0 0";
    // Always 18 decimal byte codes: a longer name is cut, a shorter one filled with zeros, so
    // "Ocello 2" gives 8 codes and 10 zeros. The uint8_t cast keeps bytes above 127 from printing
    // as negative.
    for (size_t i = 0; i < 18; ++i) text += " " + std::to_string(i < name.size() ? uint8_t(name[i]) : 0);
    for (int i = 0; i < 8; ++i) text += " 0";
    return text + " " + std::to_string(type);
}

} // namespace

OrvikSimulator::OrvikSimulator(PtySimulator& sim, const OrvikSimConfig& config) : sim_(sim), config_(config)
{
    // Set before the responder: under the default CR framing, the LF would be left at the start of
    // the next command.
    sim_.SetFraming({SimFraming::kCrLf, 0});
    responder_ = sim_.SetResponder([this](const std::string& command) { return Answer(command); });
}

std::string OrvikSimSent(const std::string& commands)
{
    std::string sent;
    size_t start = 0;
    for (size_t end = commands.find('\n'); end != std::string::npos; end = commands.find('\n', start)) {
        // An empty line has end equal to start and is dropped, so "; 0\n\n; 7\n" becomes "; 0\n;
        // 7\n".
        if (end > start) sent.append(commands, start, end + 1 - start);
        start = end + 1;
    }
    return sent + commands.substr(start);
}

std::string OrvikSimulator::Commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

SimReply OrvikSimulator::Answer(const std::string& raw)
{
    size_t prefix = 0;
    while (prefix < raw.size() && uint8_t(raw[prefix]) == 0xFF) ++prefix;
    const std::string command = raw.substr(prefix);
    // The line settings are read before this personality's lock is taken, so
    // that the simulator's lock is never waited for while holding it.
    termios line{};
    const bool lineOpen = sim_.LineSettings(&line);
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before any check, so commands that get no answer are in the log too.
    commands_ += command + "\n";
    if (config_.silent || !lineOpen || cfgetospeed(&line) != config_.speed) return {};
    // The count must match exactly; a prefix sent when none is wanted is a fault as well.
    if (prefix != (config_.wantsWakeUp ? 200u : 0u)) {
        ++prefixFaults_;
        return {};
    }
    if (command.empty()) return {};
    std::string reply = Reply(command);
    if (reply.empty()) return {};
    reply += "\r\n";
    if (config_.garble) reply = SimGarble(reply);
    // Cuts after the line end was added, so the terminator is lost: the 7 bytes of "@ 0 0\r\n"
    // shrink to "@ 0".
    if (config_.truncate) reply.resize(reply.size() / 2);
    SimReply shaped;
    std::string before;
    for (int i = 0; i < config_.noiseBefore; ++i) before += "@ 38 0\r\n";
    for (int i = 0; i < config_.wrongCodes; ++i) before += "@ 99 0\r\n";
    if (command == config_.slowCommand) {
        // One byte leaves at once and the rest waits, so the driver sees a reply that has started
        // but stalls.
        shaped.splitAt = 1;
        shaped.splitDelayMs = config_.slowDelayMs;
    }
    if (command == "; 7" && config_.pressAnswerPauseMs > 0 && reply.rfind("@ 18 0 ", 0) != 0) {
        // Counts past the noise lines so that the stall falls inside the key answer: one 8-byte
        // noise line gives 9.
        shaped.splitAt = before.size() + 1;
        shaped.splitDelayMs = config_.pressAnswerPauseMs;
    }
    shaped.bytes = before + reply;
    return shaped;
}

std::string OrvikSimulator::Reply(const std::string& command)
{
    const OrvikSimConfig& c = config_;
    if (command == "; 43") return "@ 49" + Identity(c.name, c.type);
    if (command == "; 0") {
        if (!config_.laterFilters.empty()) {
            const int32_t next = config_.laterFilters.front();
            // The last entry is never erased: {2, 3} reports 2, then 3 from then on. The filter
            // set here shows in the reply below, because c refers to config_.
            if (config_.laterFilters.size() > 1) config_.laterFilters.erase(config_.laterFilters.begin());
            config_.filter = next;
        }
        return "@ 11 0 0 " + std::to_string(c.illumination) + " " + std::to_string(c.observer) + " " +
               std::to_string(c.filter);
    }
    if (command == "; 7" && !c.presses.empty()) return HandHeldKey();
    if (command == "; 7") {
        const int32_t key = key_;
        key_ = 0;
        return "@ 18 " + std::to_string(key) + " 9";
    }
    // A hand-held triggered by the dialog reads the next patch the user puts
    // it on, as a press of its key would.
    if (command == "; 32" && !c.table && press_ < c.presses.size()) {
        // Shares press_ with HandHeldKey, so each reading is used up once, by a trigger or by a
        // key press.
        measured_ = c.presses[press_++];
        hasMeasured_ = true;
        pollsSincePress_ = 0;
    }
    if (command == "; 32" && c.table && !c.sheets.empty()) {
        const OrvikSimPatch* patch = PatchUnderHead();
        // Without a patch the old reading is dropped, and the read-outs fall back to the
        // configured values.
        hasMeasured_ = patch != nullptr;
        if (patch != nullptr) measured_ = *patch;
    }
    if (command == "; 32") return c.triggerBare ? "@ 37" : "@ 37 " + std::to_string(c.triggerError);
    if (command == "; 33") {
        std::string states;
        for (int i = 0; c.table && i < c.calibrationStateLines; ++i) states += "@ 209 0 0\r\n";
        return states + "@ 33 " + std::to_string(c.calibrationError);
    }
    if (command == "; 34 9 7") return "@ 34 0";
    if (command == "; 34 9 8") return "@ 37 52";
    // Either read-out frees HandHeldKey to report the next press; this has to come before the
    // returns below.
    if ((command == "; 6 9 1" || command == "; 5 9 0") && pressUnread_) pressUnread_ = false;
    if (command == "; 6 9 1") {
        const double* lab = Measured() != nullptr ? measured_.lab : c.lab;
        return "@ 17 0 0 0 " + ReplyNumber(lab[0]) + " " + ReplyNumber(lab[1]) + " " + ReplyNumber(lab[2]) + " 0 0";
    }
    if (command == "; 6 9 4") return "@ 17 0 0 0 " + ReplyNumber(c.xyz[0]) + " " + ReplyNumber(c.xyz[1]) + " " + ReplyNumber(c.xyz[2]) + " 0 0";
    if (command == "; 5 9 0") {
        std::string text = "@ 16 0 0";
        for (int i = 0; i < 36; ++i) {
            // The last measurement wins, then a configured spectrum of exactly 36 bands, then a
            // ramp from 0.2 to 0.9.
            const double band = Measured() != nullptr   ? measured_.spectrum[size_t(i)]
                                : c.spectrum.size() == 36 ? c.spectrum[size_t(i)]
                                                          : 0.2 + i * 0.02;
            text += " " + ReplyNumber(band);
        }
        return text;
    }
    if (command == "; 90 1 4 5") return "@ 31 0";
    if (command.rfind("; 208", 0) == 0) {
        if (!c.table) return "";
        // Asked first, so that a key press can replace the plain state answer to "; 208 36".
        const std::string table = TableReply(command);
        if (!table.empty()) return table;
        if (command == "; 208 48") return "@ 209 0" + Identity(c.name, c.type);
        if (command == "; 208 10") return "@ 209 0";
        if (command == "; 208 36") {
            std::string chatter;
            // Each extra line starts with its own CR LF because Answer ends only the last one.
            for (int i = 0; i < c.stateChatter; ++i) chatter += "\r\n@ 209 0 " + std::to_string(c.tableState);
            return "@ 209 0 " + std::to_string(c.tableState) + chatter;
        }
    }
    return "@ 0 0";
}

std::array<int32_t, 2> OrvikSimulator::Head() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {head_[0], head_[1]};
}

const OrvikSimPatch* OrvikSimulator::PatchUnderHead() const
{
    if (config_.sheet >= config_.sheets.size()) return nullptr;
    const OrvikSimPatch* best = nullptr;
    double distance = 0;
    for (const OrvikSimPatch& patch : config_.sheets[config_.sheet]) {
        const double d = std::hypot(patch.x - head_[0], patch.y - head_[1]);
        // The strict comparison keeps the earlier patch when two are equally near.
        if (best == nullptr || d < distance) best = &patch, distance = d;
    }
    return best;
}

std::string OrvikSimulator::TableReply(const std::string& command)
{
    const OrvikSimConfig& c = config_;
    if (command == "; 208 5 0" || command == "; 208 5 1") {
        // With the head at y 100 and a sightDelta of 150, the sight is reported at 250.
        const int32_t y = head_[1] + (command == "; 208 5 1" ? c.sightDelta : 0);
        return std::string(c.positionWrongCode ? "@ 208" : "@ 209") + " 0 0 0 " + std::to_string(head_[0]) + " " +
               std::to_string(y) + " 0";
    }
    int x = 0, y = 0;
    if (std::sscanf(command.c_str(), "; 208 0 0 %d %d", &x, &y) == 2) {
        head_[0] = x, head_[1] = y;
        return "@ 0 0";
    }
    if (command == "; 208 37 1") {
        ++arms_;
        pollsSinceArm_ = 0;
        keyArmed_ = true;
        return "@ 0 0";
    }
    // Polls count only while the key is armed. With keyAfterPolls at 2, two polls fall through to
    // the plain state and the third reports the press. Once the sights run out, every poll falls
    // through.
    if (command == "; 208 36" && keyArmed_ && ++pollsSinceArm_ > c.keyAfterPolls &&
        size_t(arms_ - 1) < c.sights.size()) {
        // The user has the sight over the patch and presses the key.
        const std::array<int32_t, 2>& sight = c.sights[size_t(arms_ - 1)];
        head_[0] = sight[0];
        // Reverses the offset of the position answer, so "; 208 5 1" then returns exactly the
        // listed sight.
        head_[1] = sight[1] - c.sightDelta;
        keyArmed_ = false;
        return "@ 209 0 1";
    }
    return "";
}

std::string OrvikSimulator::HandHeldKey()
{
    const OrvikSimConfig& c = config_;
    // The order of the tests matters: queries made while a reading is unread do not count. With
    // pollsBetweenPresses at 2, two queries answer 0 and the third reports the press.
    if (pressUnread_ || press_ >= c.presses.size() || pollsSincePress_++ < c.pollsBetweenPresses) return "@ 18 0 9";
    measured_ = c.presses[press_++];
    hasMeasured_ = true;
    pressUnread_ = true;
    pollsSincePress_ = 0;
    return "@ 18 1 9";
}
