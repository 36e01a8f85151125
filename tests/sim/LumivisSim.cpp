// The simulated Lumivis SDK (see LumivisSim.h).
#include "sim/LumivisSim.h"

#include "measuring/Lumivis/LumivisSdk.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <type_traits>
#include <string>
#include <vector>

namespace {

// The index is the SDK's mode number and also its bit in modeMask, so the order must not change.
// The empty entry 0 keeps the numbering starting at 1.
const char* const kModeNames[] = {"", "SingleEmission", "SingleReflectance", "SingleAmbientLight",
                                  "ScanningReflectance", "ScanningAmbientLight"};

struct Instrument {
    std::string connectedType = "Lumivis";
    // 0x3E is binary 111110: bits 1 to 5 are set, so all five modes are accepted by default.
    uint32_t modeMask = 0x3E;
    bool calibrationFails = false;
    std::map<std::string, std::string> options;
    std::set<std::string> refused;
    std::vector<std::array<float, 36>> samples;
    // Kept apart from samples.size(), because a display reading has a colour but no spectrum, and
    // a test may set the count on its own.
    int32_t sampleCount = 0;
    float xyz[3] = {40.0f, 42.0f, 30.0f};
    std::string nextError = "no error";
    bool button = false;
    std::string log;
    std::vector<std::array<float, 3>> displayReadings;
    // Scans taken from the instrument file: each is pulled (its samples
    // ready, the button pressed) the next time the driver asks for the
    // button, as a user pulls the next strip.
    std::vector<std::vector<std::array<float, 36>>> scans;
    bool unplugged = false;
    bool measureFails = false;
    // Measurements until the instrument goes away; negative: never.
    int32_t goneAfter = -1;
    // The folder of the files "press" and "unplugged" (empty: none).
    std::string control;
};

Instrument InstrumentFromFile();
void NextDisplayReading(Instrument& instrument);
bool Unplugged();
bool ControlPress();

Instrument& Sim()
{
    // Built on the first call, which is when the instrument file is read. InstrumentFromFile must
    // therefore never call Sim(), as it would re-enter the initialisation of this static.
    static Instrument instrument = InstrumentFromFile();
    return instrument;
}

void Log(const std::string& line)
{
    Sim().log += line + "\n";
}

int32_t ModeNumber(const std::string& name)
{
    // The search starts at 1 so that an empty name does not match entry 0. That leaves 0 free to
    // mean an unknown mode.
    for (int32_t i = 1; i <= 5; ++i)
        if (name == kModeNames[i]) return i;
    return 0;
}

} // namespace

LUMIVIS_SIM_EXPORT void LumivisSimReset(const char* connectedType, uint32_t modeMask)
{
    // Replaces the whole state, including the log, waiting scans and the control folder. The
    // instrument file is not read again, so settings taken from it are gone after a reset.
    Sim() = Instrument{};
    Sim().connectedType = connectedType != nullptr ? connectedType : "";
    Sim().modeMask = modeMask;
    Sim().options["LastError"] = "no error";
}

LUMIVIS_SIM_EXPORT void LumivisSimSetCalibrationFails(int32_t fails) { Sim().calibrationFails = fails != 0; }
LUMIVIS_SIM_EXPORT void LumivisSimSetOption(const char* key, const char* value) { Sim().options[key] = value; }
LUMIVIS_SIM_EXPORT void LumivisSimRefuseOption(const char* key) { Sim().refused.insert(key); }

LUMIVIS_SIM_EXPORT void LumivisSimSetSamples(const float* spectra, int32_t count)
{
    Sim().samples.assign(static_cast<size_t>(count), {});
    // The spectra lie one after another without gaps, so sample 2 starts at float 72. They are
    // copied, and the caller's buffer is not needed afterwards.
    for (int32_t i = 0; i < count; ++i) std::memcpy(Sim().samples[i].data(), spectra + 36 * i, 36 * sizeof(float));
    Sim().sampleCount = count;
}

LUMIVIS_SIM_EXPORT void LumivisSimSetSampleCount(int32_t count) { Sim().sampleCount = count; }

LUMIVIS_SIM_EXPORT void LumivisSimSetColor(float x, float y, float z)
{
    Sim().xyz[0] = x;
    Sim().xyz[1] = y;
    Sim().xyz[2] = z;
}

LUMIVIS_SIM_EXPORT void LumivisSimSetNextError(const char* text) { Sim().nextError = text; }
// The button of an unplugged instrument reaches no SDK.
LUMIVIS_SIM_EXPORT void LumivisSimPressButton()
{
    if (!Unplugged()) Sim().button = true;
}
LUMIVIS_SIM_EXPORT void LumivisSimUnplug(int32_t unplugged) { Sim().unplugged = unplugged != 0; }
LUMIVIS_SIM_EXPORT void LumivisSimSetMeasureFails(int32_t fails) { Sim().measureFails = fails != 0; }
LUMIVIS_SIM_EXPORT void LumivisSimGoneAfter(int32_t measurements) { Sim().goneAfter = measurements; }
// The pointer reaches into the live log string. A later logged call, clear or reset can invalidate
// it, so copy the text if it must last.
LUMIVIS_SIM_EXPORT const char* LumivisSimLog() { return Sim().log.c_str(); }
LUMIVIS_SIM_EXPORT void LumivisSimClearLog() { Sim().log.clear(); }

// ---- The instrument of a process run --------------------------------------------

namespace {

Instrument InstrumentFromFile()
{
    Instrument instrument;
    // Read before the early return below, so the control folder also works when no instrument file
    // is named.
    if (const char* control = std::getenv("VANTARIS_LUMIVIS_SIM_CONTROL")) instrument.control = control;
    const char* path = std::getenv("VANTARIS_LUMIVIS_SIM_INSTRUMENT");
    if (path == nullptr || path[0] == '\0') return instrument;
    instrument.options["LastError"] = "no error";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "type") {
            words >> instrument.connectedType;
        } else if (key == "modes") {
            words >> instrument.modeMask;
        } else if (key == "button") {
            instrument.button = true;
        } else if (key == "xyz") {
            std::array<float, 3> xyz{};
            words >> xyz[0] >> xyz[1] >> xyz[2];
            instrument.displayReadings.push_back(xyz);
        } else if (key == "scan") {
            instrument.scans.emplace_back();
        } else if (key == "gone-after") {
            words >> instrument.goneAfter;
        } else if (key == "sample" && !instrument.scans.empty()) {
            // A line with fewer than 36 numbers leaves the remaining bands at zero. A sample line
            // before the first scan line is ignored.
            std::array<float, 36> sample{};
            for (float& band : sample) words >> band;
            instrument.scans.back().push_back(sample);
        }
    }
    return instrument;
}

// A display reading per measurement: one sample of the next colour.
void NextDisplayReading(Instrument& instrument)
{
    if (instrument.displayReadings.empty()) return;
    std::memcpy(instrument.xyz, instrument.displayReadings.front().data(), sizeof instrument.xyz);
    // The last reading is kept. With readings A and B, three measurements give A, B, B. With no
    // readings at all, the colour and sample count set by a test stay untouched.
    if (instrument.displayReadings.size() > 1) instrument.displayReadings.erase(instrument.displayReadings.begin());
    instrument.sampleCount = 1;
}

bool ControlFile(const char* name, bool remove)
{
    if (Sim().control.empty()) return false;
    const std::string path = Sim().control + "/" + name;
    // Removal succeeds only if the file was there, so testing for it and using it up are one step
    // and one file counts once.
    if (remove) return std::remove(path.c_str()) == 0;
    return std::ifstream(path).good();
}

bool Unplugged()
{
    return Sim().unplugged || ControlFile("unplugged", false);
}

bool ControlPress()
{
    return ControlFile("press", true);
}

bool InScanningMode()
{
    const std::string& mode = Sim().options["MeasurementMode"];
    return mode == "ScanningReflectance" || mode == "ScanningAmbientLight";
}

} // namespace

// The SDK's calls.

LUMIVIS_SIM_EXPORT int32_t LumivisCalibrate()
{
    Log("calibrate " + Sim().options["MeasurementMode"]);
    return Sim().calibrationFails || Unplugged() ? 1 : 0;
}

LUMIVIS_SIM_EXPORT int32_t LumivisMeasure()
{
    Log("measure");
    // Checked before the countdown below. With goneAfter at 2, two measurements succeed and bring
    // it to 0, and the third unplugs the instrument and fails. Measurements that fail are not
    // counted.
    if (Sim().goneAfter == 0) Sim().unplugged = true;
    // Nothing is measured: the samples and "LastError" stay as they were.
    if (Unplugged() || Sim().measureFails) return 1;
    if (Sim().goneAfter > 0) --Sim().goneAfter;
    NextDisplayReading(Sim());
    Sim().options["LastError"] = Sim().nextError;
    return 0;
}

LUMIVIS_SIM_EXPORT int32_t LumivisGetSampleCount()
{
    return Sim().sampleCount;
}

LUMIVIS_SIM_EXPORT int32_t LumivisGetSpectrum(float* spectrum, int32_t sample)
{
    // Checked against the stored spectra, not sampleCount. After a display reading with no spectra
    // set, sample 0 has a colour but is refused here.
    if (sample < 0 || sample >= static_cast<int32_t>(Sim().samples.size())) return 1;
    std::memcpy(spectrum, Sim().samples[sample].data(), 36 * sizeof(float));
    return 0;
}

LUMIVIS_SIM_EXPORT int32_t LumivisGetColor(float* color, int32_t sample)
{
    if (sample < 0 || sample >= Sim().sampleCount) return 1;
    const std::string type = Sim().options["ColorSpaceDescription.Type"];
    const float* xyz = Sim().xyz;
    if (type == "CIEXYZ") {
        std::memcpy(color, xyz, 3 * sizeof(float));
    } else if (type == "CIExyY") {
        // The default 40, 42, 30 sums to 112, giving x = 0.357, y = 0.375 and Y = 42.
        const float sum = xyz[0] + xyz[1] + xyz[2];
        color[0] = xyz[0] / sum;
        color[1] = xyz[1] / sum;
        color[2] = xyz[1];
    } else {
        return 1;
    }
    return 0;
}

LUMIVIS_SIM_EXPORT int32_t LumivisSetOption(const char* key, const char* value)
{
    const std::string name = key, text = value;
    // Logged before the checks, so refused settings appear in the log too.
    Log("set " + name + "=" + text);
    if (Sim().refused.count(name) != 0) return 1;
    if (name == "DeviceType" && text != "Lumivis" && text != "LumivisDisplay") return 1;
    if (name == "MeasurementMode") {
        const int32_t mode = ModeNumber(text);
        // With mask 0x06 only modes 1 and 2 pass. ScanningReflectance is mode 4, bit 0x10, and is
        // refused, leaving the previous mode in place.
        if (mode == 0 || (Sim().modeMask & (1u << mode)) == 0) return 1;
    }
    Sim().options[name] = text;
    return 0;
}

LUMIVIS_SIM_EXPORT int32_t LumivisGetOption(const char* key, char* buffer, int32_t size)
{
    const auto found = Sim().options.find(key);
    if (found == Sim().options.end()) return -1;
    // Counts the terminating zero: "Lumivis" needs 8. A buffer of 4 gets nothing written and the
    // answer 8, so the caller can retry with enough room. Unknown keys answer -1.
    const int32_t needed = static_cast<int32_t>(found->second.size()) + 1;
    if (needed > size) return needed;
    std::memcpy(buffer, found->second.c_str(), static_cast<size_t>(needed));
    return 0;
}

LUMIVIS_SIM_EXPORT int32_t LumivisIsButtonPressed()
{
    // Read before the unplugged check, so a press made while unplugged is used up and does not
    // show after plugging in again.
    if (ControlPress()) Sim().button = true;
    if (Unplugged()) {
        Sim().button = false;
        return 1;
    }
    // A press already waiting is reported first with the present samples, and the scan stays
    // queued for the next call. The samples are loaded before the press is reported, so a driver
    // that reads on the press finds the new strip.
    if (!Sim().button && !Sim().scans.empty() && InScanningMode()) {
        Sim().samples = Sim().scans.front();
        Sim().sampleCount = static_cast<int32_t>(Sim().samples.size());
        Sim().scans.erase(Sim().scans.begin());
        Sim().button = true;
    }
    const bool pressed = Sim().button;
    // A press is reported once. The answer follows the SDK's convention here that 0 means yes.
    Sim().button = false;
    return pressed ? 0 : 1;
}

LUMIVIS_SIM_EXPORT int32_t LumivisIsConnected()
{
    // Connected only once the driver has set DeviceType to the simulated model. Before that there
    // is no such option, unless a test set it, and the answer is 1.
    const auto type = Sim().options.find("DeviceType");
    return type != Sim().options.end() && !Sim().connectedType.empty() && type->second == Sim().connectedType &&
                   !Unplugged()
               ? 0
               : 1;
}

// The calls must have the types the driver binds.
static_assert(std::is_same_v<decltype(&LumivisGetOption), LumivisGetOptionProc>);
static_assert(std::is_same_v<decltype(&LumivisGetColor), LumivisGetColorProc>);
