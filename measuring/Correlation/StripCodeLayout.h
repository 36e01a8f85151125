// TStripCodeLayout: coded strips. Every strip starts with a dark and a light
// marker patch and carries base-colour patches whose combination encodes the
// strip's number. The layout learns the base colours from the first strip
// and then identifies every further strip, trimming extra readings at the
// ends of a scan.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "measuring/Correlation/StripLabList.h"

#include <cstddef>
#include <vector>

// Thrown by TStripCodeLayout::SetCodes for a layout it cannot use.
class TMultiColorException {
public:
    explicit TMultiColorException(const char* message);
    const char* Message() const { return message_; }

private:
    char message_[256];
};

// Codes of the positions of a strip.
enum : int32_t {
    kStripCodeDark = 0,
    kStripCodeLight = 1,
    kStripCodeFirstBase = 10,
    kStripCodeLastBase = 19,
    kStripCodeFirstData = 20,
};

class TStripCodeLayout {
public:
    TStripCodeLayout() = default;
    // Clears every array and the counts.
    void Clear();
    // Makes room for n patches; false (and nothing set) for n outside
    // 1..kLvListCapacity.
    bool SetPatchCount(int32_t n);
    // Keeps a copy of patchCount codes and makes room for the base colours
    // they use; throws TMultiColorException for a layout without columns or
    // without base colours (the layout is then unchanged).
    void SetCodes(const int32_t* codes);
    // Learns the base colours from a scan of the first strip; false when the
    // scan does not fit the layout.
    bool LearnFromScan(const LvLab* list, const Spectrum* spectra, int32_t n);
    // The number of the scanned strip, or -1.
    int32_t IdentifyStrip(const LvLab* list, const Spectrum* spectra, int32_t n);
    // Whether a matches b better read backwards.
    bool ReversedMatchesBetter(const LvLab* a, const LvLab* b, int32_t n) const;
    // Turns the accepted strip (values and spectra) end for end.
    void ReverseValues();
    // The code (10 + index) of the nearest base colour within
    // maxBaseDistance, else -1.
    int32_t FindBaseColor(const LvLab& color) const;

    float MaxBaseDistance() const { return maxBaseDistance_; }
    int32_t PatchCount() const { return patchCount_; }
    bool Symmetric() const { return symmetric_; }
    int32_t BaseColorCount() const { return baseColorCount_; }
    int32_t DataCodeCount() const { return dataCodeCount_; }
    const std::vector<LvLab>& BaseColors() const { return baseColors_; }
    const std::vector<int32_t>& Codes() const { return codes_; }
    // The last accepted strip.
    const std::vector<LvLab>& Values() const { return values_; }
    const std::vector<Spectrum>& Spectra() const { return spectra_; }

private:
    // A scan being trimmed to the layout: values and spectra side by side.
    struct Scan {
        std::vector<LvLab> values;
        std::vector<Spectrum> spectra;
        void RemoveAt(size_t index);
        void Reverse();
    };
    static bool Load(const LvLab* list, const Spectrum* spectra, int32_t n, Scan& scan);
    static bool TrimWhiteEnd(Scan& scan);
    bool TrimByBaseColor(Scan& scan) const;
    bool MatchesCode(const LvLab& color, int32_t position) const;
    void Accept(Scan& scan);

    float maxBaseDistance_ = 10.0f;
    int32_t patchCount_ = -1;
    bool symmetric_ = false;
    int32_t baseColorCount_ = -1;
    int32_t dataCodeCount_ = -1;
    std::vector<LvLab> baseColors_;
    std::vector<int32_t> codes_;
    std::vector<LvLab> values_;
    std::vector<Spectrum> spectra_;
};
