// Reading the measurement text of ICC profiles: a 'text' tag copied out, its
// text after the tag header parsed as measurement text (with the post-read
// rules) or as device data, the profile freed on every path.
#include "icc/Profile/IccMeasurementData.h"

#include <cstring>
#include <memory>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/System/Memory.h"

namespace {

constexpr uint32_t kTextTagHeaderSize = 8;

struct ProfileCloser {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};
using ProfilePtr = std::unique_ptr<IccProfile, ProfileCloser>;

struct MemBlockDeleter {
    void operator()(char* block) const { MemDispose(block); }
};
using TextBlock = std::unique_ptr<char, MemBlockDeleter>;

enum class TextKind { Measurement, Device };

// A 'text' tag read into a block; its text ends at the first NUL or at the
// end of the tag.
struct TagText {
    TextBlock block;
    const char* text = nullptr;
    size_t length = 0;
};

StatusCode ReadTagText(IccProfile* profile, IccSignature tag, TagText* out)
{
    char* block = nullptr;
    uint32_t size = 0;
    const StatusCode status = DataSetReadTextTag(profile, tag, &block, &size);
    if (status != kStatusOk) return status;
    out->block.reset(block);
    if (size < kTextTagHeaderSize) return kStatusFileFormat;
    out->text = block + kTextTagHeaderSize;
    out->length = strnlen(out->text, size - kTextTagHeaderSize);
    return kStatusOk;
}

StatusCode ParseTagText(const TagText& tag, TextKind kind, ColorDataType wanted, bool names, bool scrambled,
                        ColorDataSet** outSet)
{
    if (kind == TextKind::Device) return DataSetParseDeviceText(tag.text, tag.length, wanted, names, scrambled, outSet);
    return DataSetParseTextAs(tag.text, tag.length, wanted, names, scrambled, outSet);
}

// The first of two tags that reads as text, parsed as the kind says; when
// neither reads, the reason the first did not.
StatusCode ParseFirstTextTag(IccProfile* profile, IccSignature first, IccSignature second, TextKind kind,
                             ColorDataType wanted, bool names, bool scrambled, ColorDataSet** outSet)
{
    TagText tag;
    const StatusCode status = ReadTagText(profile, first, &tag);
    if (status != kStatusOk && ReadTagText(profile, second, &tag) != kStatusOk) return status;
    return ParseTagText(tag, kind, wanted, names, scrambled, outSet);
}

StatusCode LoadFromProfile(const FileSpec* file, ColorDataType wanted, bool names, bool scrambled,
                           ColorDataSet** outSet)
{
    IccProfile* opened = nullptr;
    StatusCode status = IccOpenProfile(&opened, file);
    if (status != kStatusOk) return status;
    const ProfilePtr profile(opened);
    status = ParseFirstTextTag(profile.get(), kIccTagCharTarget, kIccTagCieData, TextKind::Measurement, wanted,
                               names, scrambled, outSet);
    if (status == kStatusOk) return status;
    // The device data stand in; when there are none the first failure tells why.
    TagText device;
    if (ReadTagText(profile.get(), kIccTagDeviceData, &device) != kStatusOk) return status;
    return ParseTagText(device, TextKind::Device, wanted, names, scrambled, outSet);
}

StatusCode LoadDeviceFromProfile(const FileSpec* file, ColorDataType key, bool names, bool scrambled,
                                 ColorDataSet** outSet)
{
    IccProfile* opened = nullptr;
    const StatusCode status = IccOpenProfile(&opened, file);
    if (status != kStatusOk) return status;
    const ProfilePtr profile(opened);
    return ParseFirstTextTag(profile.get(), kIccTagDeviceData, kIccTagCharTarget, TextKind::Device, key, names,
                             scrambled, outSet);
}

}  // namespace

StatusCode DataSetReadTextTag(IccProfile* profile, IccSignature tag, char** outText, uint32_t* outSize)
{
    if (outText != nullptr) *outText = nullptr;
    if (outSize != nullptr) *outSize = 0;
    if (profile == nullptr || outText == nullptr) return kStatusIllegalArgument;
    IccSignature type = 0;
    StatusCode status = IccGetTagType(profile, tag, &type);
    if (status != kStatusOk) return status;
    if (type != kIccTypeText) return kStatusCancelled;
    const uint32_t size = IccGetTagSize(profile, tag);
    TextBlock block(static_cast<char*>(MemAllocFixed(size_t{size} + 1)));
    if (block == nullptr) return kStatusOutOfMemory;
    uint32_t length = size;
    status = IccReadTag(profile, tag, &length, block.get());
    if (status != kStatusOk) return status;
    block.get()[size] = '\0';
    if (outSize != nullptr) *outSize = size;
    *outText = block.release();
    return kStatusOk;
}

void IccInstallDataSetProfileReader()
{
    static const DataSetProfileReader reader{LoadFromProfile, LoadDeviceFromProfile};
    DataSetSetProfileReader(&reader);
}
