// Colorants: the spectral paper and ink records, the gradation, and the ink
// channel with its defaults, its full-tone Lab and its key text.
#include "colordata/Colorants/Colorant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "colordata/Colorants/ColorantList.h"
#include "colordata/Colorants/ColorantTables.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Text/StrUtils.h"

namespace {

// A fresh buffer for the spectrum, so that a vector sharing the old one keeps
// its values.
void StoreSpectrum(kelVectorG<double>* vector, const double* values, int32_t n)
{
    vector->Release();
    if (values == nullptr || n <= 0) return;
    // A failed fill is emptied again, since the Has... tests take any size above 0 as a spectrum
    // that is present.
    if (vector->SetFromArray(values, 1, n) != kStatusOk) vector->Release();
}

// The source must not be the target itself: the target is released before the values are read. The
// self tests in the Assign methods keep to this rule.
void CopySpectrum(kelVectorG<double>* vector, const kelVectorG<double>& source)
{
    StoreSpectrum(vector, source.elements, source.Size());
}

// A spectrum item of a key text: "[r0, r1, ...]". Only a complete spectrum
// is taken; a short one would stand zeros in for the missing bands.
void ReadSpectrum(const PropertyList* list, const char* key, int32_t n, kelVectorG<double>* vector)
{
    // The upper bound on n protects the fixed array below. A missing key or an n out of range
    // leaves the vector as it was.
    if (!PListHasKey(list, key) || n <= 0 || n > kSpectrumBands) return;
    double values[kSpectrumBands];
    int32_t count = n;
    if (PListGetRealArray(list, key, &count, values) == kStatusOk) StoreSpectrum(vector, values, n);
}

// A name item with its encoding item: Mac Roman names are translated.
bool ReadName(const PropertyList* list, const char* key, const char* encodingKey, std::string* name)
{
    const char* text = PListGetString(list, key, nullptr);
    if (text == nullptr) return false;
    const char* encoding = PListGetString(list, encodingKey, "");
    *name = std::strcmp(encoding, "MacRoman") == 0 ? StrMapCharset(text, kCharsetMacToWindows) : text;
    return true;
}

std::string CutName(std::string name)
{
    // The limit counts bytes, in keeping with the 80-byte field and its terminator.
    if (name.size() > kColorantNameLength) name.resize(kColorantNameLength);
    return name;
}

ColorValue LabOf(const kelVectorG<double>& spectrum)
{
    ColorValue lab = {};
    lab.type = kColorLab;
    // The copy below reads a full set of bands, so a shorter or empty spectrum answers a zero Lab
    // that still carries its type.
    if (spectrum.Size() < kSpectrumBands) return lab;
    Spectrum values;
    std::copy_n(spectrum.elements, kSpectrumBands, values.begin());
    if (SpectrumToColorValue(&values, kColorLab, &lab) != kStatusOk) {
        // Discards whatever a failed conversion may have written, so that failure looks the same
        // as a missing spectrum.
        lab = {};
        lab.type = kColorLab;
    }
    return lab;
}

double Clamp100(double v)
{
    return std::min(std::max(v, 0.0), 100.0);
}

}  // namespace

// ---- spectralPaper ----------------------------------------------------------

void spectralPaper::SetPaperSpectrum(const double* values, int32_t n)
{
    StoreSpectrum(&paper_, values, n);
}

void spectralPaper::AssignPaperSpectrum(const kelVectorG<double>& spectrum)
{
    CopySpectrum(&paper_, spectrum);
}

void spectralPaper::SetPaperUVSpectrum(const double* values, int32_t n)
{
    StoreSpectrum(&paperUV_, values, n);
}

void spectralPaper::SetPaperName(const char* name)
{
    paperName_ = CutName(name != nullptr ? name : "");
}

ColorValue spectralPaper::GetPaperLab() const
{
    return LabOf(paper_);
}

void spectralPaper::GetSpectrumValues(double* values) const
{
    // The virtual call picks the source: for a spectralInk it is the ink sample, even when called
    // through a spectralPaper reference. The values array needs room for all kSpectrumBands
    // entries.
    const kelVectorG<double>& spectrum = StandForSpectrum();
    for (int i = 0; i < kSpectrumBands; ++i) values[i] = i < spectrum.Size() ? spectrum[i] : 0.0;
}

void spectralPaper::Clear()
{
    paper_.Release();
    paperUV_.Release();
    paperName_.clear();
    brightener_ = 1;
}

void spectralPaper::Assign(const spectralPaper& other)
{
    if (&other == this) return;
    paperName_ = other.paperName_;
    CopySpectrum(&paper_, other.paper_);
    CopySpectrum(&paperUV_, other.paperUV_);
    brightener_ = other.brightener_;
}

// Items that are absent keep their present values, so reading into a used object merges the two;
// call Clear first for a fresh start.
void spectralPaper::ReadFromTree(const PropertyList* list)
{
    ReadSpectrum(list, "Paper", kSpectrumBands, &paper_);
    ReadSpectrum(list, "PaperUV", kSpectrumBands, &paperUV_);
    std::string name;
    if (ReadName(list, "PaperName", "PaperNameEncoding", &name)) SetPaperName(name.c_str());
    if (PListHasKey(list, "BrightenerMightBePresent"))
        brightener_ = PListGetBool(list, "BrightenerMightBePresent", brightener_) != 0 ? 1 : 0;
}

// ---- spectralInk --------------------------------------------------------------

void spectralInk::SetInkSample(const double* values, int32_t n)
{
    StoreSpectrum(&ink_, values, n);
}

void spectralInk::AssignInkSample(const kelVectorG<double>& spectrum)
{
    CopySpectrum(&ink_, spectrum);
}

void spectralInk::SetInkUVSample(const double* values, int32_t n)
{
    StoreSpectrum(&inkUV_, values, n);
}

void spectralInk::SetInkName(const char* name)
{
    std::string text = name != nullptr ? name : "";
    // Quotes delimit strings in the key texts, and ColorantParseKeyText turns single quotes into
    // double ones, so either kind inside a name would end it early on reading. They go before the
    // cut, so they do not use up any of the 79 characters.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '"' || c == '\''; }), text.end());
    inkName_ = CutName(std::move(text));
}

void spectralInk::GetInkName(char* text, size_t size) const
{
    if (text == nullptr || size == 0) return;
    std::snprintf(text, size, "%s", inkName_.c_str());
}

StatusCode spectralInk::GetInkSampleValues(double* values, int32_t n) const
{
    if (!HasInkSample()) return kStatusGeneralError;
    // When the sample holds fewer than n values, the rest of the caller's array is left as it was.
    const int32_t count = std::min(n, static_cast<int32_t>(ink_.Size()));
    for (int32_t i = 0; i < count; ++i) values[i] = ink_[i];
    return kStatusOk;
}

ColorValue spectralInk::GetInkLab() const
{
    return LabOf(ink_);
}

void spectralInk::DropInkSpectra()
{
    ink_.Release();
    inkUV_.Release();
}

// This hides the paper's Clear() and does not override it: a call through a spectralPaper
// reference empties the paper part only.
void spectralInk::Clear(bool keepName)
{
    spectralPaper::Clear();
    DropInkSpectra();
    if (!keepName) inkName_.clear();
}

void spectralInk::Assign(const spectralInk& other)
{
    if (&other == this) return;
    SetInkName(other.inkName_.c_str());
    spectralPaper::Assign(other);
    CopySpectrum(&ink_, other.ink_);
    CopySpectrum(&inkUV_, other.inkUV_);
}

void spectralInk::ReadFromTree(const PropertyList* list, int32_t n, bool inkSpectra, bool name)
{
    spectralPaper::ReadFromTree(list);
    if (inkSpectra) {
        ReadSpectrum(list, "InkSample", n, &ink_);
        ReadSpectrum(list, "InkUVSample", n, &inkUV_);
    }
    std::string text;
    if (name && ReadName(list, "InkName", "InkNameEncoding", &text)) SetInkName(text.c_str());
}

// ---- InkGradation -------------------------------------------------------------

void InkGradation::Clear()
{
    std::fill(std::begin(points), std::end(points), 0.0);
    std::fill(std::begin(coverages), std::end(coverages), 0.0);
    count = 0;
}

void InkGradation::Set(const double* samplingPoints, const double* inkCoverages, int32_t n)
{
    // An n of 150 becomes 100 and a negative one 0. The count changes even when an array is null,
    // and that array then keeps its old values under the new count.
    n = std::clamp(n, 0, kInkGradationPoints);
    if (samplingPoints != nullptr) std::copy_n(samplingPoints, n, points);
    if (inkCoverages != nullptr) std::copy_n(inkCoverages, n, coverages);
    count = n;
}

void InkGradation::Copy(const InkGradation& other)
{
    *this = other;
}

StatusCode InkGradation::Save(PropertyList* list) const
{
    // The count is written first and nothing is rolled back, so after an error the list may hold
    // the count without one or both arrays.
    StatusCode status = PListSetReal(list, "GradationSamplingPointsCount", count);
    if (status != kStatusOk) return status;
    const struct {
        const char* key;
        const double* values;
    } arrays[] = {{"GradationSamplingPoints", points}, {"GradationInkCoverages", coverages}};
    for (const auto& array : arrays) {
        PropertyList* nested = PListGetOrAddList(list, array.key);
        if (nested == nullptr) return list == nullptr ? kStatusIllegalArgument : kStatusOutOfMemory;
        // Only the first count values are written, not the whole fixed array.
        status = PListSetRealItems(nested, count, array.values);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// ---- TColorant ----------------------------------------------------------------

TColorant::TColorant()
{
    Reset();
}

// Index, channel number and owner are not touched, so a colorant that is reset keeps its place in
// its list.
void TColorant::Reset()
{
    enabled_ = 1;
    std::fill(std::begin(fullToneLab_), std::end(fullToneLab_), 0.0);
    fullToneLab_[0] = 50.0;
    inkPriority_ = 0.0;
    inkLimit_ = 100.0;
    untouched_ = 1;
    spectralInk::Clear(false);
    gradation_.Clear();
}

void TColorant::SetDefaultInk(const char* name)
{
    // The first entry stands in for a null or unknown name. The comparison is exact, including
    // case.
    const BuiltInInk* ink = &kBuiltInInks[0];
    for (const BuiltInInk& entry : kBuiltInInks)
        if (name != nullptr && std::strcmp(entry.name, name) == 0) {
            ink = &entry;
            break;
        }
    SetInkName(ink->name);
    // untouched_ is not changed here, but the name and the sample already make IsUndefined false.
    SetInkSample(ink->reflectance.data(), kSpectrumBands);
}

void TColorant::GetFullToneLab(double* lab, double step) const
{
    // The sources have a fixed rank: a measured sample first, then the placeholder of an undefined
    // colorant, then the stored Lab. The stored Lab therefore shows only while there is no ink
    // sample.
    if (HasInkSample()) {
        const ColorValue value = GetInkLab();
        std::copy_n(value.values, kColorValueChannels, lab);
        // With step 0.01, an L of 53.478 becomes 53.47 and an a of -12.345 becomes -12.34. A step
        // of 0 turns the cut off, as Assign does.
        if (step > 1e-9 && step < 0.1)
            for (int i = 0; i < 3; ++i) lab[i] = std::trunc(lab[i] / step) * step;
        return;
    }
    if (IsUndefined()) {
        std::fill_n(lab, kColorValueChannels, 0.0);
        lab[0] = 50.0;
        return;
    }
    std::copy_n(fullToneLab_, kColorValueChannels, lab);
}

void TColorant::SetFullToneLab(const double* lab)
{
    std::copy_n(lab, kColorValueChannels, fullToneLab_);
    ColorClampValue(kColorLab, fullToneLab_);
    // GetFullToneLab prefers an ink sample, so one left in place would hide the new Lab.
    DropInkSpectra();
    // Without this, a colorant with no name, spectra or paper data would still count as undefined,
    // and GetFullToneLab would answer its placeholder instead of the Lab just stored.
    untouched_ = 0;
}

double TColorant::GetInkLimit() const
{
    return Clamp100(inkLimit_);
}

void TColorant::SetInkLimit(double limit)
{
    // Kept as given and clamped only on reading: a limit of 120 is stored as 120, while
    // GetInkLimit answers 100.
    inkLimit_ = limit;
    untouched_ = 0;
}

void TColorant::SetEnabled(bool enabled)
{
    enabled_ = enabled ? 1 : 0;
    untouched_ = 0;
}

void TColorant::SetChannelNumber(int16_t number)
{
    channelNumber_ = number;
    untouched_ = 0;
}

// Unlike SetChannelNumber, this leaves untouched_ alone, so numbering the colorants of a list does
// not turn undefined ones into defined ones.
void TColorant::SetIndex(int16_t index)
{
    index_ = index;
    channelNumber_ = index;
}

void TColorant::GetName(char* text, size_t size) const
{
    if (text == nullptr || size == 0) return;
    if (InkName()[0] != '\0')
        std::snprintf(text, size, "%s", InkName());
    else
        std::snprintf(text, size, "Channel %d", index_ + 1);
}

bool TColorant::IsUndefined() const
{
    // The flag covers changes that leave no name or spectrum behind, such as a new limit, a stored
    // Lab or a switched enabled state. SetInkPriority does not clear it.
    return !HasInkSample() && !HasInkUVSample() && InkName()[0] == '\0' && IsPaperUndefined() && untouched_ != 0;
}

bool TColorant::IsPaperUndefined() const
{
    return !HasPaperSpectrum() && !HasPaperUVSpectrum() && PaperName()[0] == '\0';
}

bool TColorant::LimitApplies() const
{
    // A colorant without a list uses its own limit. In CMY, CMYK and RGB lists no colorant does;
    // in the others, CMYK separation excludes indexes 0 to 3, so index 4 is the first whose limit
    // counts.
    if (owner_ == nullptr) return true;
    const ColorDataType space = owner_->GetColorDataType();
    if (space == kColorCMY || space == kColorCMYK || space == kColorRGB) return false;
    return !(owner_->GetUseCMYKSeparation() && index_ < 4);
}

StatusCode TColorant::ReadKeyText(const char* text)
{
    PropertyList* list = nullptr;
    const StatusCode status = ColorantParseKeyText(text, &list);
    // A text with a parse error still yields a list; what was read is applied below and the error
    // status is returned at the end.
    if (list == nullptr) return status;

    const ColorDataType space = owner_ != nullptr ? owner_->GetColorDataType() : kColorNone;
    // In RGB and CMYK lists the ink spectra of the text are passed over, but the paper items and
    // the name are still read.
    const bool inkSpectra = owner_ == nullptr || (space != kColorRGB && space != kColorCMYK);
    spectralInk::ReadFromTree(list, kSpectrumBands, inkSpectra, true);

    // This has to follow the reading of the spectra: a sample, whether just read or already there,
    // outranks the Lab, and SetFullToneLab would drop it.
    if (PListHasKey(list, "LabFullToneColor") && !HasInkSample()) {
        double lab[kColorValueChannels] = {};
        // Up to ten numbers; the ones missing stay 0.
        ColorantParseReals(PListGetString(list, "LabFullToneColor", ""), kColorValueChannels, lab);
        SetFullToneLab(lab);
    }
    if (owner_ == nullptr || owner_->GetInkControl() == 2)
        inkPriority_ = PListGetReal(list, "InkPriority", inkPriority_);
    // The setter also runs when the key is absent, with the present limit as the default, and so
    // clears untouched_ wherever the limit applies.
    if (LimitApplies()) SetInkLimit(PListGetReal(list, "IndividualInkLimit", inkLimit_));
    PListFree(list, true);
    return status;
}

StatusCode TColorant::ReadFromDataSet(const ColorDataSet* set)
{
    char key[32];
    // The number is padded to two digits: index 0 reads KELMCCHANNEL01, index 11 reads
    // KELMCCHANNEL12.
    std::snprintf(key, sizeof key, "KELMCCHANNEL%.2d", index_ + 1);
    const char* text = DataSetGetAttribute(set, key, nullptr);
    // A set without the key is no error and leaves the colorant unchanged.
    return text != nullptr ? ReadKeyText(text) : StatusCode(kStatusOk);
}

void TColorant::Assign(const TColorant& other)
{
    if (&other == this) return;
    // Takes the Lab the other colorant shows, not its stored array: with an ink sample this is the
    // Lab worked out from the spectrum, so the copy has a matching value if its spectra are
    // dropped later.
    other.GetFullToneLab(fullToneLab_, 0.0);
    ColorClampValue(kColorLab, fullToneLab_);
    DropInkSpectra();
    index_ = other.index_;
    channelNumber_ = other.channelNumber_;
    enabled_ = other.enabled_;
    inkPriority_ = other.inkPriority_;
    inkLimit_ = other.GetInkLimit();
    // A copy of a colorant the user defined is defined: its Lab must not
    // fall back to the placeholder of an untouched one.
    untouched_ = other.untouched_;
    gradation_.Copy(other.gradation_);
    // Brings the spectra back after the drop above, along with the names and the paper. The owner
    // is not copied, so the target stays in its own list.
    spectralInk::Assign(other);
}

StatusCode ColorantParseKeyText(const char* text, PropertyList** outList)
{
    *outList = nullptr;
    // The texts travel inside double quotes of the measurement text, so
    // their own double quotes were written as single quotes.
    std::string converted = text != nullptr ? text : "";
    std::replace(converted.begin(), converted.end(), '\'', '"');
    // The reader takes a 32-bit length, and the cast below would shorten a larger one. No list
    // exists yet at this point, so there is nothing to free.
    if (converted.size() > std::numeric_limits<uint32_t>::max()) return kStatusIllegalArgument;
    PropertyList* list = PListCreate();
    if (list == nullptr) return kStatusOutOfMemory;
    *outList = list;
    return PListReadFromMemory(list, converted.data(), static_cast<uint32_t>(converted.size()));
}

int32_t ColorantParseReals(const char* text, int32_t n, double* values)
{
    if (text == nullptr) return 0;
    const char* const end = text + std::strlen(text);
    int32_t count = 0;
    // Each read starts where the last one ended, and a failed read leaves the loop before count
    // goes up. The text "12.5 -3 x 4" with n = 10 stores 12.5 and -3 and answers 2; the 4 is not
    // reached.
    for (const char* p = text; count < n; ++count) {
        const std::from_chars_result read = StrReadFiniteReal(p, end, &values[count], StrRealForm::kScanf);
        if (read.ec != std::errc()) break;
        p = read.ptr;
    }
    return count;
}
