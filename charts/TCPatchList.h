// The chart patch list: the patches of a data set with their 8-bit and real
// channel values, followed by a paper row and a full-ink row. Painters index
// it and every paint canvas keeps its own copy to colour what it draws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// A chart holds at most this many patches: painters count them in 16 bits.
inline constexpr int32_t kTCMaxPatches = 32767;
// The longest list name, without its terminator.
inline constexpr size_t kTCNameLength = 1023;

class TTCPatchList {
public:
    // An empty list, or the set's patches; the name is cut to 1023 characters.
    explicit TTCPatchList(const ColorDataSet* set = nullptr, const char* name = nullptr);
    // The other list's name, patches and full-ink row. Without memory the
    // copy stays empty (IsCopyOf tells).
    TTCPatchList(const TTCPatchList& other);
    TTCPatchList& operator=(const TTCPatchList&) = delete;
    ~TTCPatchList();

    // Rebuilds the list from a clone of the set; no set leaves it empty (0).
    // 20003 for more than 32767 patches, 21002 without memory; the list is
    // empty after a failure.
    StatusCode SetFromDataSet(const ColorDataSet* set);
    void Clear();

    // The name cut to length - 1 characters and terminated.
    void GetName(char* buffer, size_t length) const;
    // Null leaves the name unchanged.
    void SetName(const char* text);
    const char* Name() const { return name_.c_str(); }

    uint16_t GetChannelCount() const { return channelCount_; }
    uint16_t GetCount() const { return count_; }
    // The paper row is the patch count, the full-ink row the one after it.
    uint16_t GetPaperIndex() const { return count_; }
    uint16_t GetFullInkIndex() const { return static_cast<uint16_t>(count_ + 1); }
    const ColorDataSet* GetDataSet() const { return set_; }
    ColorDataType GetColorDataType() const { return colorDataType_; }
    // The label the data set gives the patch, trailing blanks removed.
    void GetPatchLabel(int32_t index, char* buffer, size_t length) const;
    // Stores a header key on the list's data set (20003 without a set).
    StatusCode SetAttribute(const char* key, const char* text) { return DataSetSetAttribute(set_, key, text); }
    // Stores the values (channel count of them) as the full-ink row. Always 0.
    StatusCode SetFullInkRow(const double* values);

    // The channel values of a row (patches, paper, full ink); null outside.
    const uint8_t* RowBytes(uint32_t row) const;
    const double* RowReals(uint32_t row) const;
    // True when no real value of any row is a NaN or an infinity (their
    // bytes would stand for them as 0 or as the end of the range).
    bool HoldsFiniteValues() const;
    // True when this list holds the same rows as the other (a copy that
    // could be had whole).
    bool IsCopyOf(const TTCPatchList& other) const;

private:
    void SetRow(uint32_t row, const double* values);

    std::string name_;
    uint16_t channelCount_ = 0;
    uint16_t count_ = 0;
    ColorDataSet* set_ = nullptr;
    std::vector<uint8_t> bytes_;
    std::vector<double> reals_;
    ColorDataType colorDataType_ = kColorNone;
};
