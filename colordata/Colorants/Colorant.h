// One ink channel of a multicolour print process: the paper it was printed
// on, the ink's measured spectrum or full-tone Lab, its name, priority and
// own ink limit, and its gradation. The spectral classes also carry the
// paper and the metamerism lights of a colorant list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Numerics/Matrices/KelMatrix.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

class TColorantList;
struct ColorDataSet;

// Names keep the 80-byte field of the stored format: 79 characters.
inline constexpr size_t kColorantNameLength = 79;
// Sampling points of a gradation.
inline constexpr int32_t kInkGradationPoints = 100;

// A paper: its spectrum, its spectrum under UV excitation (each empty or 36
// reflectances, 380 to 730 nm), its name and whether it may hold optical
// brightener.
class spectralPaper {
public:
    spectralPaper() = default;
    spectralPaper(const spectralPaper&) = delete;
    spectralPaper& operator=(const spectralPaper&) = delete;
    virtual ~spectralPaper() = default;

    // The spectrum this object stands for: the paper spectrum.
    virtual const kelVectorG<double>& StandForSpectrum() const { return paper_; }

    void SetPaperSpectrum(const double* values, int32_t n);
    void AssignPaperSpectrum(const kelVectorG<double>& spectrum);
    void SetPaperUVSpectrum(const double* values, int32_t n);
    void SetPaperName(const char* name);
    const char* PaperName() const { return paperName_.c_str(); }
    const kelVectorG<double>& PaperSpectrum() const { return paper_; }
    const kelVectorG<double>& PaperUVSpectrum() const { return paperUV_; }
    bool BrightenerMightBePresent() const { return brightener_ != 0; }
    bool HasPaperSpectrum() const { return paper_.Size() > 0; }
    bool HasPaperUVSpectrum() const { return paperUV_.Size() > 0; }
    // Lab (D50, 2 degrees) of the paper spectrum; zero without one.
    ColorValue GetPaperLab() const;
    // The 36 values of StandForSpectrum (zeros where it has none).
    void GetSpectrumValues(double* values) const;
    // Both spectra emptied, the name emptied, brightener possible.
    void Clear();
    // Name, both spectra and the brightener flag of the other paper.
    void Assign(const spectralPaper& other);
    // "Paper", "PaperUV", "PaperName" (with "PaperNameEncoding") and
    // "BrightenerMightBePresent", each only when present.
    void ReadFromTree(const PropertyList* list);

private:
    kelVectorG<double> paper_;
    kelVectorG<double> paperUV_;
    std::string paperName_;
    uint8_t brightener_ = 1;
};

// An ink printed on a paper: the ink's spectrum and UV spectrum and its name.
// The metamerism lights of a colorant list are kept in the same form: the
// light's power distribution as the ink sample, its name as the ink name.
class spectralInk : public spectralPaper {
public:
    // The spectrum this object stands for: the ink sample.
    const kelVectorG<double>& StandForSpectrum() const override { return ink_; }

    void SetInkSample(const double* values, int32_t n);
    void AssignInkSample(const kelVectorG<double>& spectrum);
    void SetInkUVSample(const double* values, int32_t n);
    // Stores the name without double and single quotes, cut to 79 characters.
    void SetInkName(const char* name);
    const char* InkName() const { return inkName_.c_str(); }
    // Copies the name into text (size bytes, always terminated).
    void GetInkName(char* text, size_t size) const;
    const kelVectorG<double>& InkSample() const { return ink_; }
    const kelVectorG<double>& InkUVSample() const { return inkUV_; }
    bool HasInkSample() const { return ink_.Size() > 0; }
    bool HasInkUVSample() const { return inkUV_.Size() > 0; }
    // Up to n values of the ink sample; 20001 when there is none.
    StatusCode GetInkSampleValues(double* values, int32_t n) const;
    // Lab (D50, 2 degrees) of the ink sample; zero without one.
    ColorValue GetInkLab() const;
    // The paper part cleared, both ink spectra emptied, and the name unless
    // keepName is set.
    void Clear(bool keepName);
    // Ink name, paper part and both ink spectra of the other.
    void Assign(const spectralInk& other);
    // The paper keys, then "InkSample" and "InkUVSample" (n values each) when
    // inkSpectra is set, then "InkName" (with "InkNameEncoding") when name is
    // set; each only when present.
    void ReadFromTree(const PropertyList* list, int32_t n, bool inkSpectra, bool name);

protected:
    void DropInkSpectra();

private:
    kelVectorG<double> ink_;
    kelVectorG<double> inkUV_;
    std::string inkName_;
};

// The gradation of a colorant: up to 100 sampling points and ink coverages.
struct InkGradation {
    double points[kInkGradationPoints] = {};
    double coverages[kInkGradationPoints] = {};
    int32_t count = 0;

    void Clear();
    // Copies n (at most 100) values of each array that is not null and sets
    // the count.
    void Set(const double* samplingPoints, const double* inkCoverages, int32_t n);
    void Copy(const InkGradation& other);
    // "GradationSamplingPointsCount" and the nested lists
    // "GradationSamplingPoints" and "GradationInkCoverages" (items "0", "1",
    // ...); stops at the first error.
    StatusCode Save(PropertyList* list) const;
};

// One channel of a colorant list.
class TColorant : public spectralInk {
public:
    TColorant();

    // Defaults (L 50, a 0, b 0, limit 100, priority 0, enabled, untouched);
    // ink and paper data cleared including the name; gradation cleared.
    void Reset();
    // Ink name and sample from the built-in ink of that name ("Cyan" when
    // there is none).
    void SetDefaultInk(const char* name);
    // The Lab of the ink sample (each of L, a, b cut toward zero to a
    // multiple of step when 1e-9 < step < 0.1); without sample L 50, a 0,
    // b 0 for an undefined colorant, else the stored Lab. Ten values.
    void GetFullToneLab(double* lab, double step) const;
    // Stores the Lab (ten values, L, a, b used) clamped to the Lab range and
    // drops the ink spectra (the name stays).
    void SetFullToneLab(const double* lab);
    // The limit in percent, clamped to 0..100.
    double GetInkLimit() const;
    void SetInkLimit(double limit);
    double GetInkPriority() const { return inkPriority_; }
    void SetInkPriority(double priority) { inkPriority_ = priority; }
    bool IsEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled);
    int16_t GetChannelNumber() const { return channelNumber_; }
    void SetChannelNumber(int16_t number);
    // Sets index and channel number.
    void SetIndex(int16_t index);
    int16_t GetIndex() const { return index_; }
    // The ink name, else "Channel %d" with index + 1; always terminated.
    void GetName(char* text, size_t size) const;
    // No spectra, no names and untouched.
    bool IsUndefined() const;
    bool IsPaperUndefined() const;
    // Whether the colorant's own ink limit counts for its list.
    bool LimitApplies() const;
    // Reads a key text: a property-list text in which single quotes stand
    // for double quotes. What parses is applied; the reader's status.
    StatusCode ReadKeyText(const char* text);
    // Reads the key "KELMCCHANNEL%.2d" (index + 1) of the set when present.
    StatusCode ReadFromDataSet(const ColorDataSet* set);
    void Assign(const TColorant& other);
    InkGradation* GetGradation() { return &gradation_; }
    const InkGradation* GetGradation() const { return &gradation_; }

    void SetOwner(TColorantList* owner) { owner_ = owner; }
    TColorantList* GetOwner() const { return owner_; }

private:
    int32_t enabled_ = 1;
    double fullToneLab_[kColorValueChannels] = {50.0};
    int16_t channelNumber_ = 0;
    int16_t index_ = 0;
    double inkPriority_ = 0.0;
    double inkLimit_ = 100.0;
    uint8_t untouched_ = 1;
    TColorantList* owner_ = nullptr;
    InkGradation gradation_;
};

// A property-list text of the multicolour keys parsed into a new list (its
// single quotes taken as double quotes). *outList is the list (free it with
// PListFree, recursive) even when the text does not parse to its end; the
// reader's status, or 21002 without memory (*outList then null).
StatusCode ColorantParseKeyText(const char* text, PropertyList** outList);

// Reads up to n numbers separated by white space, as the C locale writes
// them, into values; answers how many were read before the first that is not
// a number (or no finite one: "nan", "inf", beyond a double's range).
int32_t ColorantParseReals(const char* text, int32_t n, double* values);
