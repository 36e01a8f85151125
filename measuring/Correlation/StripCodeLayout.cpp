// Coded strips: learning the base colours from the first strip and reading
// the number of every further one. A scan longer than a strip is trimmed at
// its ends; one shorter never matches.
#include "measuring/Correlation/StripCodeLayout.h"

#include <algorithm>
#include <cstdio>

// Each step fills what the next one reads: SetPatchCount, then SetCodes, then LearnFromScan must
// succeed before IdentifyStrip can give a number. Both scan methods copy the readings into a local
// Scan, trim it to patchCount_ entries, turn it end for end where needed and hand it to Accept. A
// scan refused on the way therefore leaves the last accepted strip in place. The strip's number is
// written in base baseColorCount_, with digits taken from the first, second and last patch.
TMultiColorException::TMultiColorException(const char* message)
{
    std::snprintf(message_, sizeof message_, "%s", message != nullptr ? message : "");
}

// Values and spectra are cut together so that one index keeps meaning the same patch in both. The
// index must exist, which is why the trimming methods test for an empty scan first.
void TStripCodeLayout::Scan::RemoveAt(size_t index)
{
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
    spectra.erase(spectra.begin() + static_cast<std::ptrdiff_t>(index));
}

void TStripCodeLayout::Scan::Reverse()
{
    std::reverse(values.begin(), values.end());
    std::reverse(spectra.begin(), spectra.end());
}

// maxBaseDistance_ keeps its value. With patchCount_ at -1 both scan methods refuse until
// SetPatchCount runs again.
void TStripCodeLayout::Clear()
{
    patchCount_ = -1;
    symmetric_ = false;
    baseColorCount_ = -1;
    dataCodeCount_ = -1;
    baseColors_.clear();
    codes_.clear();
    values_.clear();
    spectra_.clear();
}

bool TStripCodeLayout::SetPatchCount(int32_t n)
{
    if (n < 1 || n > kLvListCapacity) return false;
    patchCount_ = n;
    // Codes and base colours stay as they were. LearnFromScan refuses while codes_ has another
    // length, so a changed count needs a new SetCodes.
    values_.assign(static_cast<size_t>(n), kLvMissing);
    spectra_.assign(static_cast<size_t>(n), Spectrum{});
    return true;
}

void TStripCodeLayout::SetCodes(const int32_t* codes)
{
    if (patchCount_ <= 0) throw TMultiColorException("Number of columns is not set");
    int32_t highestBase = -1, highestData = -1;
    for (int32_t i = 0; codes != nullptr && i < patchCount_; ++i) {
        if (codes[i] >= kStripCodeFirstBase && codes[i] <= kStripCodeLastBase) highestBase = std::max(highestBase, codes[i]);
        if (codes[i] >= kStripCodeFirstData) highestData = std::max(highestData, codes[i]);
    }
    // Null codes skip the loop and end here, before the copy below could read them. No member has
    // changed yet, so a throw keeps the old layout.
    if (highestBase < 0) throw TMultiColorException("Number of base colors is missing");
    codes_.assign(codes, codes + patchCount_);
    // The counts reach up to the highest code used, gaps included: base codes up to 12 give 12 - 9
    // = 3 colours, data codes up to 22 give 22 - 19 = 3.
    baseColorCount_ = highestBase - 9;
    dataCodeCount_ = highestData >= 0 ? highestData - 19 : -1;
    // Base colours not learned yet match nothing.
    baseColors_.assign(static_cast<size_t>(baseColorCount_), kLvMissing);
}

int32_t TStripCodeLayout::FindBaseColor(const LvLab& color) const
{
    int32_t found = -1;
    double nearest = 0.0;
    for (size_t i = 0; i < baseColors_.size(); ++i) {
        if (LvIsMissing(baseColors_[i])) continue;
        const double distance = LvDistance(color, baseColors_[i]);
        // The limit is inclusive, a tie keeps the lower index, and a distance that is not a number
        // fails the test.
        if (distance <= maxBaseDistance_ && (found < 0 || distance < nearest)) {
            found = kStripCodeFirstBase + static_cast<int32_t>(i);
            nearest = distance;
        }
    }
    return found;
}

bool TStripCodeLayout::Load(const LvLab* list, const Spectrum* spectra, int32_t n, Scan& scan)
{
    if (list == nullptr || n < 0 || n > kLvListCapacity) return false;
    scan.values.assign(list, list + n);
    // Without spectra, blank ones fill in, because RemoveAt and Reverse need both vectors equally
    // long.
    if (spectra != nullptr)
        scan.spectra.assign(spectra, spectra + n);
    else
        scan.spectra.assign(static_cast<size_t>(n), Spectrum{});
    return true;
}

// Drops one reading per call, the front before the back, so LearnFromScan repeats it until the
// length fits. False ends that loop when neither end qualifies.
bool TStripCodeLayout::TrimWhiteEnd(Scan& scan)
{
    if (scan.values.empty()) return false;
    if (LvNearerWhite(scan.values.front()))
        scan.RemoveAt(0);
    else if (LvNearerWhite(scan.values.back()))
        scan.RemoveAt(scan.values.size() - 1);
    else
        return false;
    return true;
}

bool TStripCodeLayout::TrimByBaseColor(Scan& scan) const
{
    if (scan.values.empty()) return false;
    if (FindBaseColor(scan.values.front()) < 0)
        scan.RemoveAt(0);
    else if (FindBaseColor(scan.values.back()) < 0)
        scan.RemoveAt(scan.values.size() - 1);
    else
        return false;
    return true;
}

// Only the two marker codes can match; a base or data code answers false whatever the colour.
bool TStripCodeLayout::MatchesCode(const LvLab& color, int32_t position) const
{
    if (position < 0 || position >= static_cast<int32_t>(codes_.size())) return false;
    if (codes_[position] == kStripCodeDark) return LvNearerBlack(color);
    if (codes_[position] == kStripCodeLight) return LvNearerWhite(color);
    return false;
}

void TStripCodeLayout::Accept(Scan& scan)
{
    values_ = std::move(scan.values);
    spectra_ = std::move(scan.spectra);
}

bool TStripCodeLayout::LearnFromScan(const LvLab* list, const Spectrum* spectra, int32_t n)
{
    if (patchCount_ < 2 || static_cast<int32_t>(codes_.size()) != patchCount_) return false;
    Scan scan;
    if (!Load(list, spectra, n, scan)) return false;
    while (static_cast<int32_t>(scan.values.size()) > patchCount_)
        if (!TrimWhiteEnd(scan)) return false;
    if (static_cast<int32_t>(scan.values.size()) < patchCount_) return false;

    // The first two readings decide the direction. In a strip of 8 read backwards they belong to
    // positions 7 and 6, so they are tested against those codes.
    if (MatchesCode(scan.values[0], 0) && MatchesCode(scan.values[1], 1)) {
        // read in chart order
    } else if (MatchesCode(scan.values[0], patchCount_ - 1) && MatchesCode(scan.values[1], patchCount_ - 2)) {
        scan.Reverse();
    } else {
        return false;
    }
    // A base colour used at several positions keeps its last reading. This has to run before
    // Accept, which moves the readings out of scan.
    for (int32_t i = 0; i < patchCount_; ++i) {
        const int32_t code = codes_[i];
        if (code >= kStripCodeFirstBase && code <= kStripCodeLastBase && code - kStripCodeFirstBase < baseColorCount_)
            baseColors_[code - kStripCodeFirstBase] = scan.values[i];
    }
    Accept(scan);
    return true;
}

int32_t TStripCodeLayout::IdentifyStrip(const LvLab* list, const Spectrum* spectra, int32_t n)
{
    symmetric_ = false;
    if (patchCount_ < 2 || baseColorCount_ < 1) return -1;
    Scan scan;
    if (!Load(list, spectra, n, scan)) return -1;
    while (static_cast<int32_t>(scan.values.size()) > patchCount_)
        if (!TrimByBaseColor(scan)) return -1;
    if (static_cast<int32_t>(scan.values.size()) < patchCount_) return -1;

    // The second patch has to be a base colour; if it is not, the scan is taken as read backwards.
    // The codes are looked up again below because the order may have changed.
    if (FindBaseColor(scan.values[1]) < 0) scan.Reverse();
    const size_t last = scan.values.size() - 1;
    // Two patches without a base colour (-1 and -1) also compare equal, so the flag means
    // something only when a number is returned. A symmetric strip then gives the same number from
    // either end.
    symmetric_ = FindBaseColor(scan.values[last]) == FindBaseColor(scan.values[0]) &&
                 FindBaseColor(scan.values[last - 1]) == FindBaseColor(scan.values[1]);

    const int32_t d = FindBaseColor(scan.values[0]);
    const int32_t e = FindBaseColor(scan.values[1]);
    const int32_t f = FindBaseColor(scan.values[last]);
    if (d < 0 || e < 0 || f < 0) return -1;
    Accept(scan);
    const int32_t b = baseColorCount_;
    // Three digits in base b, lowest first: with b = 3 and codes 11, 10 and 12 the number is 1 + 3
    // * 0 + 9 * 2 = 19. As b is at most 10, the result stays below 1000.
    return (d - kStripCodeFirstBase) + b * (e - kStripCodeFirstBase) + b * b * (f - kStripCodeFirstBase);
}

bool TStripCodeLayout::ReversedMatchesBetter(const LvLab* a, const LvLab* b, int32_t n) const
{
    if (a == nullptr || b == nullptr) return false;
    double straight = 0.0, reversed = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        straight += LvDistance(a[i], b[i]);
        reversed += LvDistance(a[i], b[n - 1 - i]);
    }
    // A tie, an empty list or a sum that is not a number counts as straight.
    return reversed < straight;
}

void TStripCodeLayout::ReverseValues()
{
    std::reverse(values_.begin(), values_.end());
    std::reverse(spectra_.begin(), spectra_.end());
}
