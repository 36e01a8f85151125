// The Lumivis driver. Every SDK call goes through the bound SDK; without it
// every option set fails, so the instrument is simply not found. A
// measurement the SDK did not take, or reports with a saturated sensor, is
// never read afterwards: the SDK's samples would still be an older reading.
// An instrument that went away is reported by the next read as not found.
#include "measuring/Lumivis/DotrelDevice.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Devices/DeviceText.h"
#include "measuring/Devices/DriverModuleInterface.h"
#include "measuring/Library/HostUi.h"
#include "measuring/Lumivis/LumivisOptions.h"
#include "measuring/Lumivis/LumivisSdk.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kDotrel = "DeviceDotrel";
constexpr const char* kDisplayCRT = "DeviceLvDisplayCRT";
constexpr const char* kDisplayLCD = "DeviceLvDisplayLCD";
// A display model whose name does not tell the screen. Its screen type starts at 0, and Open
// refuses it until SetScreenType has given one.
constexpr const char* kDisplay = "DeviceLvDisplay";
constexpr int32_t kMessageDarkSurface = 4027;
constexpr int32_t kMessageWhiteReference = 13247;
// Option values are short; a longer one is refused rather than cut.
constexpr int32_t kOptionSize = 256;

bool Is(const char* module, const char* name)
{
    // A null module name matches nothing, so a device without a name counts as no display model.
    return module != nullptr && std::strcmp(module, name) == 0;
}

bool IsReflectanceMode(int32_t mode)
{
    return mode == kMeasureReflectance || mode == kMeasureReflectanceSpectrum;
}

bool IsEmissionMode(int32_t mode)
{
    return mode == kMeasureEmission || mode == kMeasureEmissionSpectrum;
}

bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// The SDK's spectrum of a sample. A reading holding a value that is not
// finite is a failed read like one the SDK refuses: no colour or document
// could hold it.
bool ReadSdkSpectrum(const LumivisSdk* sdk, int32_t sample, Spectrum* spectrum)
{
    // Read into a local array first, so the caller's spectrum keeps its old content when the SDK
    // refuses or a band is not finite.
    float bands[kSpectrumBands] = {};
    if (sdk == nullptr || sdk->getSpectrum(bands, sample) != 0 || !AllFinite(bands, kSpectrumBands)) return false;
    for (int i = 0; i < kSpectrumBands; ++i) (*spectrum)[i] = bands[i];
    return true;
}

// An SDK measurement mode: the text the SDK knows it by, and the test that tells which device
// modes may use it.
struct SdkMode {
    const char* name;
    bool (*allowedIn)(int32_t deviceMode);
};
// The SDK mode number is the index, so the rows must stay in the order of the kLvMode constants.
// The first row is only a filler that SdkModeOf does not hand out. Both ambient light modes need
// kMeasureEmissionSpectrum; plain emission is not enough.
const SdkMode kSdkModes[] = {
    {nullptr, nullptr},
    {"SingleEmission", IsEmissionMode},
    {"SingleReflectance", IsReflectanceMode},
    {"SingleAmbientLight", [](int32_t mode) { return mode == kMeasureEmissionSpectrum; }},
    {"ScanningReflectance", IsReflectanceMode},
    {"ScanningAmbientLight", [](int32_t mode) { return mode == kMeasureEmissionSpectrum; }},
};

const SdkMode* SdkModeOf(int32_t sdkMode)
{
    // Null for a number outside the table. SetMeasurementMode depends on this, and so does the use
    // of the same number as an index into calibrated_.
    return sdkMode >= kLvModeSingleEmission && sdkMode <= kLvModeScanningAmbientLight ? &kSdkModes[sdkMode] : nullptr;
}

// The SDK's names of the colour spaces it offers.
const char* SdkColorType(ColorDataType space)
{
    // Null stands for a space the SDK is not asked for; GetSdkColor then returns before it changes
    // any SDK option.
    switch (space) {
    case kColorXYZ: return "CIEXYZ";
    case kColorLab: return "CIELab";
    case kColorLuv: return "CIELuv";
    case kColorYxy: return "CIExyY";
    case kColorLCh: return "CIELCh";
    case kColorLChu: return "CIELChuv";
    default: return nullptr;
    }
}

void Store(const double* triple, ColorDataType space, ColorValue* color)
{
    // The whole array is cleared first, so channels beyond the third keep nothing from an earlier
    // colour.
    std::memset(color->values, 0, sizeof color->values);
    std::memcpy(color->values, triple, 3 * sizeof(double));
    color->type = space;
}

// Switches the calibration prompt off for a scope.
class SilentScope {
public:
    // The old value is remembered before the flag is cleared, and the destructor puts that value
    // back and not simply true. Nested scopes and early returns therefore leave the caller's
    // setting as it was. The flag must outlive the scope.
    explicit SilentScope(bool& ask) : ask_(ask), was_(ask) { ask_ = false; }
    ~SilentScope() { ask_ = was_; }
    SilentScope(const SilentScope&) = delete;
    SilentScope& operator=(const SilentScope&) = delete;

private:
    bool& ask_;
    bool was_;
};

} // namespace

TDotrelDevice::TDotrelDevice(const char* moduleName) : TDevice(moduleName)
{
    kind_ = 5;
    if (IsDisplayModel()) mode_ = kMeasureEmissionSpectrum;
    // 2 is a CRT, 1 an LCD and 0 an unknown screen. A display model with 0 cannot be opened, while
    // "DeviceDotrel" also has 0 and is not held up by it.
    screenType_ = Is(moduleName, kDisplayCRT) ? 2 : Is(moduleName, kDisplayLCD) ? 1 : 0;
}

bool TDotrelDevice::IsDisplayModel() const
{
    return Is(moduleName_, kDisplayCRT) || Is(moduleName_, kDisplayLCD) || Is(moduleName_, kDisplay);
}

const char* TDotrelDevice::DeviceType() const
{
    return IsDisplayModel() ? "LumivisDisplay" : "Lumivis";
}

bool TDotrelDevice::SetOption(const char* key, const char* value)
{
    const LumivisSdk* sdk = LumivisSdkGet();
    // The SDK answers 0 for success. A missing SDK and a refused option both give false, and
    // callers do not tell them apart.
    return sdk != nullptr && sdk->setOption(key, value) == 0;
}

bool TDotrelDevice::GetOption(const char* key, std::string* value)
{
    // Emptied before anything can fail, so callers that ignore the result, such as
    // GetConditionsText, work with an empty text and not an old one.
    value->clear();
    const LumivisSdk* sdk = LumivisSdkGet();
    if (sdk == nullptr) return false;
    char buffer[kOptionSize] = {};
    if (sdk->getOption(key, buffer, kOptionSize) != 0) return false;
    // A buffer without a terminator means the value did not fit. With 256 bytes, 255 characters
    // are the longest value accepted.
    if (strnlen(buffer, kOptionSize) >= kOptionSize) return false;
    *value = buffer;
    return true;
}

bool TDotrelDevice::SdkConnected()
{
    const LumivisSdk* sdk = LumivisSdkGet();
    // Here too 0 means yes. Without the SDK the instrument counts as not connected.
    return sdk != nullptr && sdk->isConnected() == 0;
}

StatusCode TDotrelDevice::SdkCalibrate()
{
    const LumivisSdk* sdk = LumivisSdkGet();
    return sdk != nullptr && sdk->calibrate() == 0 ? StatusCode{kStatusOk} : StatusCode{kStatusCalibrationFailed};
}

void TDotrelDevice::BeepIfAsked()
{
    // Open sets beep_ for the reflectance modes and clears it for emission, so only reflectance
    // readings are acknowledged with a sound.
    if (beep_ != 0) SysBeep(1);
}

StatusCode TDotrelDevice::CheckMode(int32_t mode)
{
    // A display model takes plain emission only, although its constructor starts it in the
    // emission spectrum mode. OpenDevice asks this before it calls Open.
    const bool accepted = IsDisplayModel() ? mode == kMeasureEmission
                                           : mode == kMeasureReflectance || mode == kMeasureEmission ||
                                                 mode == kMeasureReflectanceSpectrum || mode == kMeasureEmissionSpectrum;
    return accepted ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TDotrelDevice::Open(int32_t mode, int32_t value)
{
    // Stored before the calibration further down, because SetMeasurementMode checks the SDK mode
    // against mode_.
    mode_ = mode;
    value_ = static_cast<int16_t>(value);
    if (IsDisplayModel() && screenType_ == 0) return kStatusInstrumentNotFound;
    // The type is set before the connection is asked for, so the answer concerns the kind of
    // instrument this module drives.
    if (!SetOption("DeviceType", DeviceType()) || !SdkConnected()) return kStatusInstrumentNotFound;
    // From now on a missing connection counts as a lost instrument. Before a first successful
    // connection IsLost stays false.
    wasConnected_ = true;
    // Reflectance returns without calibrating; AfterOpen does that. Emission goes on and
    // calibrates within Open.
    if (IsReflectanceMode(mode)) {
        beep_ = 1;
        return kStatusOk;
    }
    if (!IsEmissionMode(mode)) return kStatusIllegalMeasureMode;
    // The screen type is set after the reset, so the reset cannot undo it. Only 1 selects "LCD"; 2
    // and the 0 of "DeviceDotrel" both select "CRT".
    if (!SetOption("Reset", "All") || !SetOption("ScreenType", screenType_ == 1 ? "LCD" : "CRT")) {
        beep_ = 0;
        return kStatusCommunication;
    }
    const int32_t emission = kLvModeSingleEmission;
    const StatusCode status = CalibrateModes(&emission, 1, false, nullptr);
    beep_ = 0;
    return status;
}

StatusCode TDotrelDevice::Find(int16_t, DeviceProgressCallback, void*, float, float)
{
    if (!SetOption("DeviceType", DeviceType()) || !SdkConnected()) return kStatusInstrumentNotFound;
    std::string type;
    // The type is read back, since a connection alone does not prove that the SDK took it. A
    // "DeviceDotrel" module must read "Lumivis", the display modules "LumivisDisplay".
    if (!GetOption("DeviceType", &type) || type != DeviceType()) return kStatusInstrumentNotFound;
    return kStatusOk;
}

StatusCode TDotrelDevice::GetConditionsText(char* buffer, size_t size)
{
    std::string whiteBase, filter;
    // The white base is asked for only outside the emission modes; for emission its text stays
    // empty.
    if (mode_ != kMeasureEmission && mode_ != kMeasureEmissionSpectrum) GetOption("Colorimetric.WhiteBase", &whiteBase);
    GetOption("PhysicalFilter", &filter);
    return DeviceCopyText(LvConditionsText(mode_, whiteBase.c_str(), filter.c_str()).c_str(), buffer, size);
}

StatusCode TDotrelDevice::CalibrateEmission()
{
    // Each of the two direct calibrations accepts only its own family of modes. Neither touches
    // calibrated_, so AfterOpen and IsCalibrated take no notice of them.
    if (!IsEmissionMode(mode_)) return kStatusIllegalMeasureMode;
    return SdkCalibrate();
}

StatusCode TDotrelDevice::Calibrate()
{
    if (!IsReflectanceMode(mode_)) return kStatusIllegalMeasureMode;
    return SdkCalibrate();
}

bool TDotrelDevice::IsEventPending()
{
    // The button is asked only while no reading is waiting, so a second press cannot replace an
    // unread measurement. Trigger's status is not needed: after a failure measurementTaken_ is
    // false and the loss test below decides.
    if (!measurementTaken_ && IsKeyPressed()) Trigger();
    if (measurementTaken_) return true;
    // An instrument that went away is news as well: the read that follows
    // says so, where the window would otherwise wait for a press that
    // cannot come. It says so also when the instrument is back by then:
    // the samples are still an older reading.
    lostEvent_ = IsLost();
    return lostEvent_;
}

StatusCode TDotrelDevice::Flush()
{
    // Drops the waiting reading but keeps lostEvent_, so a noticed loss is still reported by the
    // next read. ClearMeasurement drops both.
    measurementTaken_ = false;
    return kStatusOk;
}

StatusCode TDotrelDevice::Trigger()
{
    // Cleared before the first return, so a trigger that fails leaves no earlier reading marked as
    // new.
    measurementTaken_ = false;
    lostEvent_ = false;
    if (mode_ == kMeasureTransmission || mode_ > kMeasureEmissionSpectrum || mode_ < 0)
        return kStatusIllegalMeasureMode;
    const LumivisSdk* sdk = LumivisSdkGet();
    if (sdk == nullptr) return kStatusCommunication;
    // The connection is asked for only after a failure, to tell an instrument that is gone from
    // one that is present but did not measure.
    if (sdk->measure() != 0)
        return SdkConnected() ? StatusCode{kStatusCommunication} : StatusCode{kStatusInstrumentNotFound};
    // A saturated sensor spoils the reading: it is not kept, so that no
    // stale sample is read as this one. The SDK's other remarks come with a
    // usable reading; they are noted in the log.
    std::string lastError;
    // When the SDK's remark cannot be read, the measurement counts as one without error and is
    // kept.
    const LvMeasureOutcome outcome = GetOption("LastError", &lastError) ? LvOutcomeOf(lastError.c_str())
                                                                         : LvMeasureOutcome::kNoError;
    if (outcome == LvMeasureOutcome::kRemark)
        LogPrintf(0, "Lumivis: the measurement reports \"%s\"; the reading is kept.\n", lastError.c_str());
    measurementTaken_ = outcome != LvMeasureOutcome::kSaturated;
    return LvOutcomeStatus(outcome);
}

// Reads one sample's spectrum, turns it into XYZ for the kind of mode and converts that to the
// wanted space. The outputs are written only at the end, so after a failure they hold what they
// held before.
StatusCode TDotrelDevice::ReadSample(ColorDataType space, double* values, Spectrum* spectrum, int32_t sample)
{
    Spectrum read{};
    if (!ReadSdkSpectrum(LumivisSdkGet(), sample, &read)) return kStatusCommunication;
    double xyz[3] = {};
    StatusCode status = kStatusOk;
    // Reflectance needs a light to be seen under, here D50. Emission is light itself, so its XYZ
    // is absolute and takes no illuminant.
    if (IsReflectanceMode(mode_))
        status = SpectrumToXYZ(&read, &kIlluminantD50, &kObserver2Degree, xyz);
    else if (IsEmissionMode(mode_))
        status = SpectrumToXYZAbsolute(&read, &kObserver2Degree, xyz);
    else
        status = kStatusIllegalMeasureMode;
    double converted[3] = {};
    if (status == kStatusOk) status = ColorConvertCIE(kColorXYZ, xyz, space, converted);
    if (status != kStatusOk) return status;
    // Finite bands do not guarantee a finite result after the conversion, so the triple is tested
    // once more.
    if (!NumVecAllFinite(3, converted)) return kStatusCommunication;
    std::memcpy(values, converted, sizeof converted);
    if (spectrum != nullptr) *spectrum = read;
    return kStatusOk;
}

StatusCode TDotrelDevice::GetColor(ColorDataType space, ColorValue* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    // lostEvent_ is asked first, so a loss seen by IsEventPending is reported even if the
    // instrument has come back since.
    if (lostEvent_ || IsLost()) return LostInstrument();
    double triple[3] = {};
    Spectrum spectrum{};
    // The spectrum is the preferred source. Only if it cannot be read or converted is the SDK
    // asked for its own XYZ, which is then converted to the same space.
    if (ReadSample(space, triple, &spectrum, 0) != kStatusOk) {
        // The SDK's own colour, as XYZ under D50 and 2 degrees.
        ColorValue xyz{};
        const StatusCode status = GetSdkColor(kColorXYZ, &xyz);
        if (status == kStatusOk && ColorConvertCIE(kColorXYZ, xyz.values, space, triple) == kStatusOk) {
            // converted
        } else {
            measurementTaken_ = false;
            return kStatusCommunication;
        }
    }
    Store(triple, space, color);
    BeepIfAsked();
    // The reading is used up, on failure above as well as here, so IsEventPending waits for a new
    // press before it reports another one.
    measurementTaken_ = false;
    return kStatusOk;
}

StatusCode TDotrelDevice::GetSpectrum(Spectrum* spectrum)
{
    if (spectrum == nullptr) return kStatusIllegalArgument;
    if (lostEvent_ || IsLost()) return LostInstrument();
    // The spectrum is written only when the read succeeds.
    const StatusCode status =
        ReadSdkSpectrum(LumivisSdkGet(), 0, spectrum) ? StatusCode{kStatusOk} : StatusCode{kStatusCommunication};
    if (status == kStatusOk) BeepIfAsked();
    // Used up even when the read failed, so the same measurement is not offered a second time.
    measurementTaken_ = false;
    return status;
}

StatusCode TDotrelDevice::AfterOpen()
{
    int32_t sdkMode = 0;
    if (IsReflectanceMode(mode_))
        sdkMode = kLvModeSingleReflectance;
    else if (IsEmissionMode(mode_))
        sdkMode = kLvModeSingleEmission;
    else
        return kStatusOk;
    // An emission mode calibrated by Open has its flag set and is not calibrated again. A
    // reflectance mode normally meets its first calibration here, with the prompt if that is
    // switched on.
    return calibrated_[sdkMode] ? StatusCode{kStatusOk} : CalibrateModes(&sdkMode, 1, false, nullptr);
}

bool TDotrelDevice::HasExtraMode()
{
    // Only the CRT model is asked. The probe changes the SDK's measurement mode for a moment and
    // puts it back.
    return Is(moduleName_, kDisplayCRT) && ProbeMode(kLvModeSingleAmbientLight) == kStatusOk;
}

int32_t TDotrelDevice::GetExtraValue()
{
    return calibrated_[kLvModeSingleEmission] ? 1 : 0;
}

StatusCode TDotrelDevice::CalibrateAlternate()
{
    const int32_t emission = kLvModeSingleEmission;
    // Forced, because a display model that measures ambient light would otherwise only have its
    // mode set and not be calibrated.
    return CalibrateSilently(&emission, 1, true);
}

StatusCode TDotrelDevice::ProbeMode(int32_t sdkMode)
{
    const SdkMode* mode = SdkModeOf(sdkMode);
    if (mode == nullptr) return kStatusIllegalArgument;
    std::string remembered, readBack;
    GetOption("MeasurementMode", &remembered);
    // Setting the option is not proof enough: the mode counts as offered only if the SDK reads
    // back the same name.
    const bool taken = SetOption("MeasurementMode", mode->name) && GetOption("MeasurementMode", &readBack) &&
                       readBack == mode->name;
    // The earlier mode is written back whether or not the probe succeeded, so asking does not
    // change how the next measurement is taken.
    SetOption("MeasurementMode", remembered.c_str());
    return taken ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TDotrelDevice::OpenSilently(int32_t mode)
{
    // The prompt stays off during Open, including the emission calibration inside it, and gets its
    // old setting back on return.
    SilentScope silent(askBeforeCalibration_);
    return Open(mode, 0);
}

StatusCode TDotrelDevice::GetSdkColor(ColorDataType space, ColorValue* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    const char* type = SdkColorType(space);
    if (type == nullptr) return kStatusIllegalMeasureMode;
    const LumivisSdk* sdk = LumivisSdkGet();
    float read[3] = {};
    // The order protects the sdk pointer: without the SDK the first SetOption is false and the
    // chain ends before getColor is reached. The options must also be set first, as they define
    // what getColor answers.
    if (!SetOption("Colorimetric.Illumination", "D50") || !SetOption("Colorimetric.Observer", "TwoDegree") ||
        !SetOption("ColorSpaceDescription.Type", type) || sdk->getColor(read, 0) != 0 || !AllFinite(read, 3))
        return kStatusCommunication;
    double triple[3] = {read[0], read[1], read[2]};
    // The order is turned round to put Y first: an answer of 0.31, 0.33, 80 is stored as 80, 0.31,
    // 0.33.
    if (space == kColorYxy) {
        // The SDK answers x, y, Y.
        triple[0] = read[2];
        triple[1] = read[0];
        triple[2] = read[1];
    }
    Store(triple, space, color);
    return kStatusOk;
}

StatusCode TDotrelDevice::SetMeasurementMode(int32_t sdkMode)
{
    const SdkMode* mode = SdkModeOf(sdkMode);
    // The device mode has the last word: a reflectance device cannot be put into an emission mode
    // of the SDK, nor the reverse.
    if (mode == nullptr || !mode->allowedIn(mode_)) return kStatusIllegalMeasureMode;
    // ReadScan refuses to read unless this was set by a scanning mode.
    scanning_ = sdkMode == kLvModeScanningReflectance || sdkMode == kLvModeScanningAmbientLight;
    if (!SetOption("MeasurementMode", mode->name)) return kStatusCommunication;
    if (scanning_ && !SetOption("Recognition", "yes")) return kStatusCommunication;
    return kStatusOk;
}

StatusCode TDotrelDevice::CalibrateSilently(const int32_t* sdkModes, int32_t count, bool force)
{
    SilentScope silent(askBeforeCalibration_);
    return CalibrateModes(sdkModes, count, force, nullptr);
}

bool TDotrelDevice::IsLost()
{
    return wasConnected_ && !SdkConnected();
}

StatusCode TDotrelDevice::LostInstrument()
{
    // Both flags are cleared, so a loss noticed while polling is reported once. If the instrument
    // is still away, IsLost makes the next read report it again.
    lostEvent_ = false;
    measurementTaken_ = false;
    return kStatusInstrumentNotFound;
}

void TDotrelDevice::ForgetButtonPress()
{
    // The answer is dropped on purpose: the question is asked to use up a press that is still
    // waiting.
    IsKeyPressed();
    measurementTaken_ = false;
}

StatusCode TDotrelDevice::CalibrateModes(const int32_t* sdkModes, int32_t count, bool force, UiWindow parent)
{
    const StatusCode status = SetAndCalibrateModes(sdkModes, count, force, parent);
    // The button pressed before the calibration or while its prompt was up
    // took no measurement of a patch: it is forgotten, so that the run
    // that follows starts with the first press of its own.
    ForgetButtonPress();
    return status;
}

StatusCode TDotrelDevice::SetAndCalibrateModes(const int32_t* sdkModes, int32_t count, bool force, UiWindow)
{
    if (sdkModes == nullptr || count < 0) return kStatusIllegalArgument;
    StatusCode status = kStatusOk;
    // A display colorimeter that also measures ambient light calibrates
    // itself: its modes are only set.
    if (IsDisplayModel() && !force && ProbeMode(kLvModeSingleAmbientLight) == kStatusOk) {
        // No prompt is shown here and calibrated_ keeps its values, so AfterOpen comes through
        // CalibrateModes again when the flag is not set.
        for (int32_t i = 0; i < count && status == kStatusOk; ++i) status = SetMeasurementMode(sdkModes[i]);
        return status;
    }
    // All flags fall, not only those of the modes asked for: calibrating reflectance also makes an
    // earlier emission calibration count as gone.
    for (bool& flag : calibrated_) flag = false;
    // One confirmation serves the whole call, however many modes are calibrated.
    bool prompted = false;
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        status = SetMeasurementMode(sdkModes[i]);
        if (status != kStatusOk) break;
        if (askBeforeCalibration_ && !prompted) {
            prompted = true;
            // The text fits the surface needed, a dark one for displays and the white reference
            // otherwise. Any answer but kStatusOk ends the call with that status and leaves this
            // mode's flag false.
            status = MeasureUiMessageBox(LangGetString(IsDisplayModel() ? kMessageDarkSurface : kMessageWhiteReference),
                                         kMeasureBoxOkCancel);
            if (status != kStatusOk) break;
        }
        status = SdkCalibrate();
        // After a failed calibration the SDK is reset. The reset's own result is ignored, so the
        // caller still gets the calibration's status.
        if (status != kStatusOk) SetOption("Reset", "All");
        // The index is in range because SetMeasurementMode has accepted this mode above.
        calibrated_[sdkModes[i]] = status == kStatusOk;
    }
    return status;
}

void TDotrelDevice::ResetCalibration()
{
    for (bool& flag : calibrated_) flag = false;
    scanning_ = false;
    measurementTaken_ = false;
    // The screen type is forgotten too, so a display model cannot be opened again until
    // SetScreenType has been called.
    screenType_ = 0;
}

// Reads the samples of a scan, three values for each, into values, which must have room for 3 *
// maximum doubles. The spectra are optional and need room for maximum entries.
StatusCode TDotrelDevice::ReadScan(ColorDataType space, double* values, Spectrum* spectra, int32_t maximum,
                                   int32_t* outCount)
{
    if (outCount != nullptr) *outCount = 0;
    if (!IsReflectanceMode(mode_) || !scanning_) return kStatusIllegalMeasureMode;
    if (values == nullptr || maximum < 0) return kStatusIllegalArgument;
    if (lostEvent_ || IsLost()) return LostInstrument();
    const LumivisSdk* sdk = LumivisSdkGet();
    // A missing SDK is turned into -1 and so shares the failure path of a negative sample count.
    const int32_t samples = sdk != nullptr ? sdk->getSampleCount() : -1;
    measurementTaken_ = false;
    if (samples < 0) return kStatusCommunication;
    // Samples beyond the caller's room are left out: 12 samples with a maximum of 10 give 10 and
    // still kStatusOk.
    const int32_t count = samples < maximum ? samples : maximum;
    StatusCode status = kStatusOk;
    int32_t read = 0;
    for (; read < count; ++read) {
        // Sample n goes to values[3n] to values[3n + 2], so sample 2 fills 6, 7 and 8.
        status = ReadSample(space, values + 3 * read, spectra != nullptr ? spectra + read : nullptr, read);
        if (status != kStatusOk) break;
    }
    // After a failure this is the number of complete samples before it: if sample 4 fails, samples
    // 0 to 3 are valid and the count is 4.
    if (outCount != nullptr) *outCount = read;
    if (status == kStatusOk) BeepIfAsked();
    return status;
}

void TDotrelDevice::ClearMeasurement()
{
    measurementTaken_ = false;
    lostEvent_ = false;
}

void TDotrelDevice::SetAskBeforeCalibration(bool ask)
{
    askBeforeCalibration_ = ask;
}

void TDotrelDevice::SetScreenType(int32_t type)
{
    screenType_ = type;
}

bool TDotrelDevice::IsCalibrated(int32_t sdkMode)
{
    // The range is tested before the index is used, so any number may be asked and an unknown one
    // is simply not calibrated.
    return sdkMode >= 0 && sdkMode <= kLvModeScanningAmbientLight && calibrated_[sdkMode];
}

bool TDotrelDevice::IsInstrumentConnected()
{
    // The type already set is tried first, then both kinds in turn. The SDK keeps the last type
    // tried, which may not be this module's; Open and Find set their own again.
    if (SdkConnected()) return true;
    if (SetOption("DeviceType", "Lumivis") && SdkConnected()) return true;
    return SetOption("DeviceType", "LumivisDisplay") && SdkConnected();
}

const char* TDotrelDevice::GetShortModelName()
{
    return Is(moduleName_, kDotrel) ? "LvPro" : "LvDisp";
}

bool TDotrelDevice::IsShortModelName(const char* text)
{
    return text != nullptr && std::strcmp(text, GetShortModelName()) == 0;
}

bool TDotrelDevice::IsKeyPressed()
{
    const LumivisSdk* sdk = LumivisSdkGet();
    // 0 means pressed, as with the SDK's other answers. Without the SDK no press is seen.
    return sdk != nullptr && sdk->isButtonPressed() == 0;
}

StatusCode TDotrelDevice::SetPatchIntensity(bool bleak)
{
    return SetOption("PatchIntensity", bleak ? "Bleak" : "Auto") ? StatusCode{kStatusOk}
                                                                  : StatusCode{kStatusCommunication};
}

const char* TDotrelDevice::GetModelName()
{
    return Is(moduleName_, kDotrel) ? "lumivis" : "lumivis display";
}

StatusCode TDotrelDevice::SetOption2009(double value)
{
    char text[64];
    // The SDK takes options as text. A number that does not format is reported like a refused
    // option, and the SDK is not asked.
    if (!LvFormatNumber(value, text, sizeof text)) return kStatusCommunication;
    return SetOption("2009", text) ? StatusCode{kStatusOk} : StatusCode{kStatusCommunication};
}

double TDotrelDevice::GetOption2009()
{
    std::string text;
    // The answer when the option cannot be read, which the caller cannot tell from a stored 0.
    double value = 0.0;
    if (GetOption("2009", &text)) LvParseNumber(text.c_str(), &value);
    return value;
}

// The module interfaces ------------------------------------------------------

namespace {

// The module interface of the Lumivis instruments. It adds to the common driver interface only a
// choice of dialog that depends on the mode.
class TDotrelModuleInterface : public TDriverModuleInterface<TDotrelDevice> {
public:
    using TDriverModuleInterface::TDriverModuleInterface;
    const char* GetMeasureDialogModuleName(int32_t mode) override
    {
        // Emission uses the shared dialog from the registry's first group and other modes use
        // dialog_. NewMeasureDialog looks the name up as it stands, so both must match registered
        // rows.
        return IsEmissionMode(mode) ? "MoniMeasureDialog" : dialog_;
    }
};

} // namespace

void* DotrelMakeModuleInterface(const char* name)
{
    // The first column must match the names in the module registry. The rows are static, so
    // pointers to them stay valid after the call.
    static const DriverModuleRow kRows[] = {
        {kDotrel, "lumivis", "MeasureDialogDotrel"},
        {kDisplayCRT, "lumivis display (CRT)", "MeasureDialogDotrel"},
        {kDisplayLCD, "lumivis display (LCD)", "MeasureDialogDotrel"},
    };
    return DriverMakeModuleInterface<TDotrelModuleInterface>(name, kRows);
}
