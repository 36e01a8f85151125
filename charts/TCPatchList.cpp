// The chart patch list: a clone of the source set, its colours as bytes and
// reals row by row, and the paper and full-ink rows painters mark with.
#include "charts/TCPatchList.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

// Room for the values of any colour code (spectra have 36).
constexpr int kMaxRowValues = 64;

} // namespace

// A constructor has no status to return, so a set that can't be taken over shows only as an empty
// list.
TTCPatchList::TTCPatchList(const ColorDataSet* set, const char* name)
{
    if (name != nullptr) SetName(name);
    SetFromDataSet(set);
}

TTCPatchList::TTCPatchList(const TTCPatchList& other) : name_(other.name_)
{
    // The rebuild makes the standard full-ink row, so a row set through SetFullInkRow has to be
    // copied over afterwards. The paper row needs no such step, because nothing but SetFromDataSet
    // writes it.
    if (SetFromDataSet(other.set_) != kStatusOk || count_ != other.count_) return;
    const uint32_t fullInk = GetFullInkIndex();
    std::copy_n(other.RowBytes(fullInk), channelCount_, bytes_.begin() + size_t{fullInk} * channelCount_);
    std::copy_n(other.RowReals(fullInk), channelCount_, reals_.begin() + size_t{fullInk} * channelCount_);
}

TTCPatchList::~TTCPatchList()
{
    Clear();
}

void TTCPatchList::Clear()
{
    DataSetFree(set_);
    set_ = nullptr;
    bytes_ = {};
    reals_ = {};
    count_ = 0;
    channelCount_ = 0;
    colorDataType_ = kColorNone;
}

// Keeps bytes and reals in step: both hold the row at the same offset, so with 4 channels row 101
// starts at 404 in either. The row isn't checked, and the arrays must already have their full
// size.
void TTCPatchList::SetRow(uint32_t row, const double* values)
{
    const size_t at = size_t{row} * channelCount_;
    std::copy_n(values, channelCount_, reals_.begin() + at);
    uint8_t encoded[kMaxRowValues] = {};
    ColorEncode8(colorDataType_, values, encoded);
    std::copy_n(encoded, channelCount_, bytes_.begin() + at);
}

// The set must not be the list's own, because Clear frees that one before the clone is made. The
// members are filled in only after the last step that can fail, so each error return leaves the
// list empty.
StatusCode TTCPatchList::SetFromDataSet(const ColorDataSet* set)
{
    Clear();
    if (set == nullptr) return kStatusOk;
    const int32_t count = DataSetGetCount(set);
    // The limit also keeps the full-ink index, at most 32768, within 16 bits.
    if (count < 0 || count > kTCMaxPatches) return kStatusIllegalArgument;
    const ColorDataType type = DataSetGetColorSpace(set);
    const int16_t channels = ColorGetChannelCount(type);
    // SetRow encodes into a buffer of kMaxRowValues, so a wider colour code must be turned away
    // here.
    if (channels <= 0 || channels > kMaxRowValues) return kStatusIllegalColorType;
    ColorDataSet* clone = DataSetClone(set);
    if (clone == nullptr) return kStatusOutOfMemory;
    try {
        // Two rows more than patches: 100 CMYK patches take 102 x 4 = 408 cells, with paper at row
        // 100 and full ink at row 101.
        const size_t cells = size_t(count + 2) * size_t(channels);
        bytes_.assign(cells, 0);
        reals_.assign(cells, 0.0);
    } catch (const std::bad_alloc&) {
        // The clone doesn't belong to the list yet, so Clear or the destructor would not free it.
        DataSetFree(clone);
        bytes_ = {};
        reals_ = {};
        return kStatusOutOfMemory;
    }
    set_ = clone;
    count_ = static_cast<uint16_t>(count);
    colorDataType_ = type;
    channelCount_ = static_cast<uint16_t>(channels);

    double values[kMaxRowValues] = {};
    for (int32_t i = 0; i < count; ++i) {
        // A channel the read leaves unwritten then counts as 0 and not as the previous patch's
        // value.
        std::fill(std::begin(values), std::end(values), 0.0);
        if (channels <= kColorValueChannels)
            DataSetGetColor(set_, i, values);
        else
            DataSetGetValues(set_, i, values);
        SetRow(static_cast<uint32_t>(i), values);
    }

    double paper[kMaxRowValues] = {};
    double fullInk[kMaxRowValues] = {};
    // RGB adds light, so paper is 255 in its channels and full ink stays 0. CMYK marks with black
    // alone, 0 0 0 100, and other codes take 100 in each channel.
    if (type == kColorRGB) {
        std::fill_n(paper, channels, 255.0);
    } else if (type == kColorCMYK) {
        fullInk[3] = 100.0;
    } else {
        std::fill_n(fullInk, channels, 100.0);
    }
    SetRow(GetPaperIndex(), paper);
    SetRow(GetFullInkIndex(), fullInk);
    return kStatusOk;
}

void TTCPatchList::GetName(char* buffer, size_t length) const
{
    if (buffer == nullptr || length == 0) return;
    // One place is kept for the terminator: a buffer of 8 gets at most 7 characters.
    const size_t n = std::min(name_.size(), length - 1);
    std::memcpy(buffer, name_.data(), n);
    buffer[n] = '\0';
}

void TTCPatchList::SetName(const char* text)
{
    if (text == nullptr) return;
    // strnlen stops at the limit, so a longer text is cut and not read to its end.
    name_.assign(text, strnlen(text, kTCNameLength));
}

void TTCPatchList::GetPatchLabel(int32_t index, char* buffer, size_t length) const
{
    DataSetGetPatchLabel(set_, index, buffer, length);
}

StatusCode TTCPatchList::SetFullInkRow(const double* values)
{
    if (values == nullptr || bytes_.empty()) return kStatusOk;
    // The caller passes just channelCount_ values. The zeros behind them give SetRow an array as
    // long as the ones SetFromDataSet passes.
    double row[kMaxRowValues] = {};
    std::copy_n(values, channelCount_, row);
    SetRow(GetFullInkIndex(), row);
    return kStatusOk;
}

const uint8_t* TTCPatchList::RowBytes(uint32_t row) const
{
    // The row bound alone isn't enough: an empty list has count 0 and would let rows 0 and 1
    // through.
    if (row > GetFullInkIndex() || bytes_.empty()) return nullptr;
    return bytes_.data() + size_t{row} * channelCount_;
}

const double* TTCPatchList::RowReals(uint32_t row) const
{
    if (row > GetFullInkIndex() || reals_.empty()) return nullptr;
    return reals_.data() + size_t{row} * channelCount_;
}

bool TTCPatchList::HoldsFiniteValues() const
{
    return NumVecAllFinite(static_cast<int>(reals_.size()), reals_.data());
}

bool TTCPatchList::IsCopyOf(const TTCPatchList& other) const
{
    // Compares the shape and not the values. A copy that failed has no cells, while even a set
    // without patches has its two extra rows, so the sizes tell them apart.
    return count_ == other.count_ && channelCount_ == other.channelCount_ && bytes_.size() == other.bytes_.size();
}
