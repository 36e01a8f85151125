// The strip personality of the X-Rite simulator: what a DTP51 or DTP41 answers
// to the strip dialogs' set-up, and the lines it sends unasked when a strip is
// pulled through. It knows nothing of ports, so that the pty simulator and an
// in-memory instrument can both speak through it. The texts are invented to
// follow the framing: "<00>" as the ok status, "*" after the commands the
// dialogs wait on, one CR-ended line per patch.
#pragma once
#include <string>
#include <vector>

class XRiteStripPersonality {
public:
    explicit XRiteStripPersonality(bool dtp41) : dtp41_(dtp41) {}

    // The answer to one command (without its CR).
    std::string Reply(const std::string& command);
    // The strip definition the instrument keeps (without its CR).
    const std::string& Definition() const { return definition_; }

    // A pulled strip: the leading white (DTP51 and DTP41 with white patches),
    // one line per patch, the trailing white, and the DTP41's closing line.
    std::string PullStrip(const std::vector<std::string>& patchLines, bool withWhites, const std::string& leading,
                          const std::string& trailing) const;
    // A strip the instrument could not read: a first line with "<".
    static std::string RefusedStrip() { return "<12>\r"; }

    // Value lines as each model sends them.
    static std::string DTP51Line(double l, double a, double b);
    static std::string DTP41XyzLine(double x, double y, double z);
    // 31 percent values, 400 to 700 nm.
    static std::string DTP41SpectrumLine(const double* percent31);

    // Behaviour switches.
    bool confirmDefinition = true;  // "0705RL" answers the kept definition
    bool calibrationFails = false;  // "00CT" answers a failure status

private:
    bool dtp41_;
    std::string definition_;
};
