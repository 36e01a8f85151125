// The colorant list: its defaults, its channels by colour space, ink limits
// and their distribution, separation settings, metamerism lights, backups
// and the Lab set of its inks.
#include "colordata/Colorants/ColorantList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string_view>

#include "colordata/Colorants/ColorantTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// The preset a new list separates with.
constexpr int16_t kDefaultSeparationPreset = 4;
// With this stored value the sum of the ink limits decides alone as long as it stays at or below
// 600, because GetEffectiveTotalInkLimit takes the smaller of the two.
constexpr double kDefaultTotalInkLimit = 600.0;
// Without separation the total ink limit never exceeds this.
constexpr double kTotalInkLimitCap = 200.0;

// Null means the space has no row in the table. GetChannelCount then asks the general colour code,
// and IsCMYKPlusType answers false.
const CmykPlusSpace* FindCmykPlus(ColorDataType space)
{
    for (const CmykPlusSpace& row : kCmykPlusSpaces)
        if (row.space == space) return &row;
    return nullptr;
}

// Adds the four per-ink maxima of the settings, the only values asked for here: 80, 70, 70 and 95
// give 315.
double SeparationTotal(const SepSettings* settings)
{
    double maxima[4] = {};
    SepGetSettings(settings, nullptr, nullptr, nullptr, maxima, nullptr, nullptr, nullptr);
    return maxima[0] + maxima[1] + maxima[2] + maxima[3];
}

}  // namespace

TColorantList::TColorantList()
{
    Reset();
    for (TColorant& colorant : colorants_) colorant.SetOwner(this);
}

TColorantList::~TColorantList()
{
    SepFreeSettings(separation_);
}

// A row of the CMYK-plus table goes before the general channel count. The result may exceed the
// ten colorants held, so loops over colorants_ use UsedChannels instead.
int16_t TColorantList::GetChannelCount() const
{
    const CmykPlusSpace* plus = FindCmykPlus(colorDataType_);
    return plus != nullptr ? plus->channelCount : ColorGetChannelCount(colorDataType_);
}

int16_t TColorantList::UsedChannels() const
{
    return std::clamp<int16_t>(GetChannelCount(), 0, kColorantListSize);
}

// The index is checked against the ten colorants held, not against the channels of the current
// space: index 7 is valid even for a four-channel space. The per-channel methods rely on the null
// to ignore or refuse other indices.
TColorant* TColorantList::GetColorant(int16_t i)
{
    return i >= 0 && i < kColorantListSize ? &colorants_[i] : nullptr;
}

const TColorant* TColorantList::GetColorant(int16_t i) const
{
    return i >= 0 && i < kColorantListSize ? &colorants_[i] : nullptr;
}

// The backup survives a reset as well, so RestoreBackup still works afterwards.
void TColorantList::Reset()
{
    totalInkLimit_ = kDefaultTotalInkLimit;
    SetUseCMYKSeparation(false, true);
    inkControl_ = 0;
    SepFreeSettings(separation_);
    separation_ = SepNewSettings();
    SepLoadPreset(separation_, kDefaultSeparationPreset);
    for (int16_t i = 0; i < kColorantListSize; ++i) {
        colorants_[i].Reset();
        colorants_[i].SetIndex(i);
    }
    paper_.Clear();
    // The default paper comes from the built-in ink table, so an entry with this name has to stay
    // in it. The string_view makes the comparison one of characters, not of addresses.
    const BuiltInInk* white = std::find_if(std::begin(kBuiltInInks), std::end(kBuiltInInks), [](const BuiltInInk& ink) {
        return std::string_view(ink.name) == kDefaultPaperName;
    });
    paper_.SetPaperSpectrum(white->reflectance.data(), kSpectrumBands);
    paper_.SetPaperName(kDefaultPaperName);
    lights_[0].Clear(false);
    lights_[1].Clear(false);
    SetMetamerismLight(0, kIlluminantD50.data(), "D50");
    SetMetamerismLight(1, kTL84Spectrum.data(), "TL84");
}

void TColorantList::SetUseCMYKSeparation(bool use, bool resetNames)
{
    useCMYKSeparation_ = use ? 1 : 0;
    if (use) {
        if (resetNames) NameChannels(kColorCMYK);
        // Under separation the first four channels share one priority, and channel 0 supplies it.
        // SetInkPriority keeps this up later.
        for (int i = 1; i < 4; ++i) colorants_[i].SetInkPriority(colorants_[0].GetInkPriority());
    } else if (resetNames) {
        for (int i = 0; i < 4; ++i) colorants_[i].Reset();
    }
}

// The cap of 200 applies only without separation: limits adding up to 260 give 200, while a
// separation total of 300 is returned as it is.
double TColorantList::GetTotalInkLimit() const
{
    if (GetUseCMYKSeparation()) return SeparationTotal(separation_);
    return std::min(GetSumOfInkLimits(), kTotalInkLimitCap);
}

double TColorantList::GetSumOfInkLimits() const
{
    double sum = 0.0;
    int16_t first = 0;
    if (GetUseCMYKSeparation()) {
        sum = SeparationTotal(separation_);
        // Channels 0 to 3 are already covered by the separation's maxima, so their own limits and
        // enabled flags do not count. A separation total of 300 with channels 4 and 5 enabled at
        // 100 and 50 gives 450.
        first = 4;
    }
    for (int16_t i = first; i < UsedChannels(); ++i)
        if (colorants_[i].IsEnabled()) sum += colorants_[i].GetInkLimit();
    return sum;
}

double TColorantList::GetEffectiveTotalInkLimit() const
{
    // The stored total can raise the limit above GetTotalInkLimit but not lower it below. With a
    // separation total of 300 and a sum of 450, a stored 600 gives 450, a stored 350 gives 350 and
    // a stored 200 gives 300.
    return std::min(GetSumOfInkLimits(), std::max(GetTotalInkLimit(), totalInkLimit_));
}

bool TColorantList::IsNColorType() const
{
    return ColorIsNColorTag(colorDataType_) != 0;
}

bool TColorantList::IsCMYKPlusType() const
{
    return FindCmykPlus(colorDataType_) != nullptr;
}

bool TColorantList::IsStandardColorType() const
{
    const ColorDataType standard[] = {ColorMakeTag('C', '*', 'R', 'B'), ColorMakeTag('C', '*', 'R', 'G'), kColorCMY,
                                      kColorCMYK, kColorantHexachrome, kColorRGB};
    return std::find(std::begin(standard), std::end(standard), colorDataType_) != std::end(standard);
}

void TColorantList::SetSeparation(const SepSettings* settings)
{
    if (settings == nullptr) return;
    // The copy is made before the old settings are freed. A failed copy therefore keeps the old
    // ones, and passing the list's own settings works too.
    SepSettings* copy = SepCopySettings(settings);
    if (copy == nullptr) return;
    SepFreeSettings(separation_);
    separation_ = copy;
}

// The caller owns the copy and has to free it. Without settings *out is not written, so it should
// be initialised before the call.
void TColorantList::GetSeparation(SepSettings** out) const
{
    if (out != nullptr && separation_ != nullptr) *out = SepCopySettings(separation_);
}

void TColorantList::GetSeparationName(char* text, size_t size, int32_t detail) const
{
    if (text == nullptr || size == 0) return;
    // SepGetSettingsName takes no buffer size, so it writes to a local buffer of the full name
    // size, and snprintf then cuts the name to the caller's size.
    char name[kSepNameSize];
    SepGetSettingsName(separation_, name, detail);
    std::snprintf(text, size, "%s", name);
}

// Only the first inkCount colorants change; the ones after them and a space without a row stay as
// they were. A row may not list more inks than the list has colorants.
void TColorantList::NameChannels(ColorDataType space)
{
    const ColorantSpaceInks* row = ColorantFindSpaceInks(space);
    if (row == nullptr) return;
    for (int16_t i = 0; i < row->inkCount; ++i) colorants_[i].SetDefaultInk(row->inks[i]);
}

void TColorantList::InitForColorDataType(ColorDataType space)
{
    // Has to come first, since it would wipe the inks, separation flag and total set below.
    Reset();
    colorDataType_ = space;
    const ColorantSpaceInks* row = ColorantFindSpaceInks(space);
    if (row == nullptr) {
        SetUseCMYKSeparation(false, false);
        return;
    }
    NameChannels(space);
    // Runs after the naming so that the shared priority is taken from the new inks. The false
    // keeps those inks from being replaced or reset.
    SetUseCMYKSeparation(row->separation, false);
    // Fixes the total at its present value. If the sum is 400 now, 400 is stored, and raising
    // channel limits later to a sum of 500 without separation still gives 400.
    if (row->setTotal) totalInkLimit_ = GetEffectiveTotalInkLimit();
}

void TColorantList::SetMetamerismLight(int32_t i, const double* values, const char* name)
{
    // An index outside the range is not refused: -1 addresses light 0 and 5 addresses light 1.
    spectralInk& light = lights_[std::clamp(i, 0, 1)];
    light.SetInkSample(values, kSpectrumBands);
    light.SetInkName(name);
}

StatusCode TColorantList::GetMetamerismLight(int32_t i, double* values, char* name, size_t size) const
{
    const spectralInk& light = lights_[std::clamp(i, 0, 1)];
    if (!light.HasInkSample()) return kStatusGeneralError;
    if (values != nullptr) light.GetInkSampleValues(values, kSpectrumBands);
    light.GetInkName(name, size);
    return kStatusOk;
}

// Disabled channels are tested too, and a space with no channels yields true.
bool TColorantList::AllChannelsHaveSpectra() const
{
    return std::all_of(colorants_, colorants_ + UsedChannels(), [](const TColorant& c) { return c.HasInkSample(); });
}

int16_t TColorantList::CountEnabledChannels() const
{
    return static_cast<int16_t>(
        std::count_if(colorants_, colorants_ + UsedChannels(), [](const TColorant& c) { return c.IsEnabled(); }));
}

void TColorantList::SaveBackup()
{
    // The backup is made on first use. Made in the constructor, each backup would construct a
    // backup of its own without end.
    if (backup_ == nullptr) backup_ = std::make_unique<TColorantList>();
    backup_->CopyFrom(*this);
}

// The backup is kept, so it can be restored repeatedly. Without an earlier SaveBackup nothing
// happens.
void TColorantList::RestoreBackup()
{
    if (backup_ != nullptr) CopyFrom(*backup_);
}

void TColorantList::SetFullToneLab(int16_t channel, const double* lab)
{
    if (TColorant* c = GetColorant(channel)) c->SetFullToneLab(lab);
}

void TColorantList::GetFullToneLab(int16_t channel, double* lab, double step) const
{
    if (const TColorant* c = GetColorant(channel)) c->GetFullToneLab(lab, step);
}

// This is the paper of the colorant itself, not the list's paper_ that GetInkLabSet reports. The
// array needs room for kColorValueChannels values and is untouched for an index outside the list.
void TColorantList::GetPaperLab(int16_t channel, double* lab) const
{
    if (const TColorant* c = GetColorant(channel)) {
        const ColorValue value = c->GetPaperLab();
        std::copy_n(value.values, kColorValueChannels, lab);
    }
}

void TColorantList::SetInkSpectrum(int16_t channel, const double* values)
{
    if (TColorant* c = GetColorant(channel)) c->SetInkSample(values, kSpectrumBands);
}

StatusCode TColorantList::GetInkSpectrum(int16_t channel, double* values) const
{
    const TColorant* c = GetColorant(channel);
    return c != nullptr ? c->GetInkSampleValues(values, kSpectrumBands) : StatusCode(kStatusIllegalArgument);
}

void TColorantList::SetPaperSpectrum(int16_t channel, const double* values)
{
    if (TColorant* c = GetColorant(channel)) c->SetPaperSpectrum(values, kSpectrumBands);
}

bool TColorantList::HasInkSpectrum(int16_t channel) const
{
    const TColorant* c = GetColorant(channel);
    return c != nullptr && c->HasInkSample();
}

void TColorantList::SetChannelName(int16_t channel, const char* name)
{
    if (TColorant* c = GetColorant(channel)) c->SetInkName(name);
}

void TColorantList::GetChannelName(int16_t channel, char* text, size_t size) const
{
    // An index outside the list gives an empty text, so the caller's buffer is terminated either
    // way.
    if (const TColorant* c = GetColorant(channel))
        c->GetName(text, size);
    else if (text != nullptr && size > 0)
        text[0] = '\0';
}

void TColorantList::SetInkPriority(int16_t channel, double priority)
{
    TColorant* c = GetColorant(channel);
    if (c == nullptr) return;
    c->SetInkPriority(priority);
    // Setting channel 2 to 5 under separation sets channels 0 to 3 to 5; setting channel 4 changes
    // that channel alone.
    if (c->GetIndex() <= 3 && GetUseCMYKSeparation())
        for (int i = 0; i < 4; ++i) colorants_[i].SetInkPriority(priority);
}

double TColorantList::GetInkPriority(int16_t channel) const
{
    const TColorant* c = GetColorant(channel);
    return c != nullptr ? c->GetInkPriority() : 0.0;
}

// Under separation a limit for channels 0 to 3 is passed to the colorant, but the totals go on
// using the separation's maxima.
void TColorantList::SetInkLimit(int16_t channel, double limit)
{
    if (TColorant* c = GetColorant(channel)) c->SetInkLimit(limit);
}

double TColorantList::GetInkLimit(int16_t channel) const
{
    const TColorant* c = GetColorant(channel);
    return c != nullptr ? c->GetInkLimit() : 0.0;
}

void TColorantList::SetChannelEnabled(int16_t channel, bool enabled)
{
    if (TColorant* c = GetColorant(channel)) c->SetEnabled(enabled);
}

bool TColorantList::IsChannelEnabled(int16_t channel) const
{
    const TColorant* c = GetColorant(channel);
    return c != nullptr && c->IsEnabled();
}

bool TColorantList::IsSeparationChannel(int16_t channel) const
{
    return GetUseCMYKSeparation() && channel >= 0 && channel <= 3;
}

StatusCode TColorantList::ImportInk(int16_t channel, const char* path)
{
    TColorant* c = GetColorant(channel);
    return c != nullptr ? ImportInkFile(path, c) : StatusCode(kStatusIllegalArgument);
}

int16_t TColorantList::GetChannelNumber(int16_t channel) const
{
    const TColorant* c = GetColorant(channel);
    // Outside the list an index counts as its own number, matching the fallback of
    // IndexOfChannelNumber.
    return c != nullptr ? c->GetChannelNumber() : channel;
}

StatusCode TColorantList::SwapChannels(int16_t a, int16_t b)
{
    // Only channels that are colorants of the list: a larger space (more
    // than ten channels) has no colorant to take the number.
    const int16_t count = UsedChannels();
    if (a < 0 || b < 0 || a >= count || b >= count) return kStatusIllegalArgument;
    // Both indices are looked up before a number is written. For a 1 and b 3 in the plain order,
    // writing 3 to colorant 1 first would make the search for 3 find colorant 1 again.
    const int16_t ia = IndexOfChannelNumber(a), ib = IndexOfChannelNumber(b);
    colorants_[ia].SetChannelNumber(b);
    colorants_[ib].SetChannelNumber(a);
    return kStatusOk;
}

int16_t TColorantList::IndexOfChannelNumber(int16_t n) const
{
    for (int16_t i = 0; i < UsedChannels(); ++i)
        if (colorants_[i].GetChannelNumber() == n) return i;
    // The fallback can lie outside the list, so callers must check the range of n or of the
    // result.
    return n;
}

// The backup is not copied. If the other list has no separation settings, this one keeps its own,
// because SetSeparation ignores null.
void TColorantList::CopyFrom(const TColorantList& other)
{
    if (&other == this) return;
    colorDataType_ = other.colorDataType_;
    SetUseCMYKSeparation(other.GetUseCMYKSeparation(), false);
    inkControl_ = other.inkControl_;
    for (int i = 0; i < 2; ++i) lights_[i].Assign(other.lights_[i]);
    SetSeparation(other.separation_);
    // Follows the separation flag, whose setter may level the first four priorities; the
    // assignment then brings in the other list's values.
    for (int i = 0; i < kColorantListSize; ++i) colorants_[i].Assign(other.colorants_[i]);
    // Takes over the effective total, not the stored one: a stored 600 with a sum of 250 arrives
    // as 250.
    totalInkLimit_ = other.GetEffectiveTotalInkLimit();
    paper_.Assign(other.paper_);
}

void TColorantList::DistributeInkLimit(double* limits) const
{
    std::fill_n(limits, kColorantListSize, 0.0);
    if (colorDataType_ == kColorRGB) return;
    if (GetUseCMYKSeparation()) {
        double maxima[4] = {};
        SepGetSettings(separation_, nullptr, nullptr, nullptr, maxima, nullptr, nullptr, nullptr);
        // Under separation only black, the fourth maximum, gets a share; the other nine values
        // stay zero.
        limits[3] = maxima[3];
        return;
    }
    const int16_t count = UsedChannels();
    double lightness[kColorantListSize];
    for (int16_t i = 0; i < count; ++i) {
        double lab[kColorValueChannels];
        colorants_[i].GetFullToneLab(lab, 0.0);
        // A lightness that is not a number sorts last, so the order stays
        // strict for the sort.
        lightness[i] = std::isnan(lab[0]) ? std::numeric_limits<double>::infinity() : lab[0];
    }
    int16_t order[kColorantListSize];
    std::iota(order, order + count, int16_t(0));
    // Channels of equal lightness keep their channel order.
    std::stable_sort(order, order + count, [&](int16_t a, int16_t b) { return lightness[a] < lightness[b]; });
    double budget = GetEffectiveTotalInkLimit();
    for (int16_t k = 0; k < count; ++k) {
        const int16_t i = order[k];
        const double own = colorants_[i].GetInkLimit();
        limits[i] = budget > 0.0 ? std::min(budget, own) : 0.0;
        // The full own limit is deducted even when less was granted, so the budget turns negative
        // and later channels get zero. A budget of 200 and limits of 100, 80, 100 and 50, darkest
        // first, give 100, 80, 20 and 0.
        budget -= own;
    }
}

StatusCode TColorantList::GetInkLabSet(ColorDataSet** outSet) const
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    const int16_t count = UsedChannels();
    // One entry more than the channels, for the paper: four channels give inks at 0 to 3 and paper
    // at 4. The caller owns the set, and *outSet is null if creating it fails.
    ColorDataSet* set = DataSetCreate(kColorLab, count + 1, 1);
    *outSet = set;
    if (set == nullptr) return kStatusOutOfMemory;
    for (int16_t i = 0; i < count; ++i) {
        double lab[kColorValueChannels];
        colorants_[i].GetFullToneLab(lab, 0.0);
        DataSetSetColor(set, i, lab);
    }
    ColorValue paper = {};
    if (colorDataType_ != kColorRGB) paper = paper_.GetPaperLab();
    DataSetSetColor(set, count, paper.values);
    return kStatusOk;
}
