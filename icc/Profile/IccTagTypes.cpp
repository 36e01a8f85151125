// The tag types the readers of the colour engines take, one row per tag, and
// the check of a profile for the engines that read it their own way.
#include "icc/Profile/IccTagTypes.h"

namespace {

struct TagTypeRow {
    IccSignature tag;
    IccSignature types[3];
    int count;
    uint32_t minSize;     // the bytes its reader needs at least
    StatusCode refusal;   // for a tag of another type
};

constexpr TagTypeRow XyzTagRow(const char (&tag)[5])
{
    return {IccSig(tag), {IccSig("XYZ ")}, 1, 20, kStatusFileFormat};
}

constexpr TagTypeRow CurveTagRow(const char (&tag)[5])
{
    return {IccSig(tag), {IccSig("curv"), IccSig("para")}, 2, 12, kStatusIllegalArgument};
}

constexpr TagTypeRow TableTagRow(const char (&tag)[5])
{
    const IccSignature own = tag[0] == 'A' ? IccSig("mAB ") : IccSig("mBA ");
    return {IccSig(tag), {IccSig("mft1"), IccSig("mft2"), own}, 3, 12, kStatusFileFormat};
}

constexpr TagTypeRow kEngineTagTypes[] = {
    XyzTagRow("rXYZ"),   XyzTagRow("gXYZ"),   XyzTagRow("bXYZ"),   XyzTagRow("wtpt"),
    CurveTagRow("rTRC"), CurveTagRow("gTRC"), CurveTagRow("bTRC"), CurveTagRow("kTRC"),
    TableTagRow("A2B0"), TableTagRow("A2B1"), TableTagRow("A2B2"),
    TableTagRow("B2A0"), TableTagRow("B2A1"), TableTagRow("B2A2"),
    {IccSig("chad"), {IccSig("sf32")}, 1, 44, kStatusFileFormat},
};

const TagTypeRow* FindTagTypeRow(IccSignature signature)
{
    for (const TagTypeRow& row : kEngineTagTypes)
        if (row.tag == signature) return &row;
    return nullptr;
}

// 5005 when missing; 20203 when it cannot be loaded or is shorter than
// minSize; refusal when its type is none of types.
StatusCode CheckTypedTag(IccProfile* profile, IccSignature signature, const IccSignature* types, int count,
                         uint32_t minSize, StatusCode refusal)
{
    bool exists = false;
    if (IccTagExists(profile, signature, &exists) != kStatusOk || !exists) return kStatusProfileTagNotFound;
    IccSignature type = 0;
    // A tag that is there yet cannot be loaded has counts that point outside it.
    if (IccGetTagType(profile, signature, &type) != kStatusOk) return kStatusFileFormat;
    bool taken = false;
    for (int i = 0; i < count; ++i) taken = taken || types[i] == type;
    if (!taken) return refusal;
    return IccGetTagSize(profile, signature) < minSize ? kStatusFileFormat : kStatusOk;
}

} // namespace

StatusCode IccCheckTagType(IccProfile* profile, IccSignature signature, const IccSignature* types, int count,
                           uint32_t minSize)
{
    return CheckTypedTag(profile, signature, types, count, minSize, kStatusFileFormat);
}

StatusCode IccCheckEngineTag(IccProfile* profile, IccSignature signature)
{
    const TagTypeRow* row = FindTagTypeRow(signature);
    if (row != nullptr) return CheckTypedTag(profile, signature, row->types, row->count, row->minSize, row->refusal);
    bool exists = false;
    IccTagExists(profile, signature, &exists);
    return exists ? StatusCode(kStatusOk) : StatusCode(kStatusProfileTagNotFound);
}

StatusCode IccCheckEngineTags(IccProfile* profile)
{
    for (const TagTypeRow& row : kEngineTagTypes) {
        const StatusCode status = CheckTypedTag(profile, row.tag, row.types, row.count, row.minSize, row.refusal);
        if (status != kStatusOk && status != kStatusProfileTagNotFound) return status;
    }
    return kStatusOk;
}

StatusCode IccCheckEngineProfile(const FileSpec* file)
{
    IccProfile* profile = nullptr;
    if (IccOpenProfile(&profile, file) != kStatusOk) {
        // LittleCMS would take the profile anyway: it trims a size beyond
        // the file and drops a tag outside it, and then falls back on
        // another table for an intent whose own one was dropped.
        return IccIsProfileFile(file) ? StatusCode(kStatusFileFormat) : StatusCode(kStatusOk);
    }
    const StatusCode status = IccCheckEngineTags(profile);
    IccFreeProfile(profile);
    return status;
}
