// Comparing a profile as the container reads it with the same profile as
// LittleCMS 2 reads it: the header fields, every tag's type, size and raw
// bytes, and for the tag types LittleCMS decodes, the numbers in host order.
#pragma once
#if VANTARIS_HAVE_LCMS2
#include "icc/Profile/IccByteOrder.h"
#include "icc/Profile/IccProfileRecord.h"

#include "IccPackagedProfiles.h"
#include "IccTestBytes.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Opens a profile through LittleCMS 2 and holds its answers against the container's, reporting
// differences as GoogleTest failures. ExpectSameAsLcms is the reading check: it compares headers,
// then takes each tag through size, type, decoded numbers and a swap back to file order.
// ExpectSavedUnchanged saves the container's handle and compares LittleCMS's view of the copy with
// its view of the original bytes. Both open their LittleCMS handles from a byte vector through
// LcmsOpen and share the header comparison. Tag data is handled in two byte orders, host order for
// the numbers and file order for the raw bytes, so the order of the swaps matters.
struct LcmsCloser {
    // LittleCMS handles are plain void pointers, hence unique_ptr<void>. The deleter runs only for
    // a non-null pointer, so a failed open never reaches cmsCloseProfile.
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using LcmsProfile = std::unique_ptr<void, LcmsCloser>;

// Owns a transform handle in the same way, releasing it with cmsDeleteTransform when the pointer
// goes out of scope.
struct LcmsTransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

inline LcmsProfile LcmsOpen(const std::vector<uint8_t>& bytes)
{
    // A profile LittleCMS rejects comes back as a null pointer, which callers must test before
    // using the handle.
    return LcmsProfile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

inline std::vector<uint8_t> LcmsSave(cmsHPROFILE profile)
{
    // The first call, with no buffer, only reports the size needed; the second fills a buffer of
    // that size. A failure in either gives an empty vector.
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size)) return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
    return bytes;
}

inline std::vector<uint8_t> LcmsRawTag(cmsHPROFILE profile, IccSignature signature)
{
    const auto tag = static_cast<cmsTagSignature>(signature);
    // With a null buffer cmsReadRawTag returns the tag's length, and 0 for a tag it cannot find,
    // which leaves the vector empty. The second call returns the bytes actually read, and the
    // vector is cut to that.
    std::vector<uint8_t> raw(cmsReadRawTag(profile, tag, nullptr, 0));
    if (!raw.empty()) raw.resize(cmsReadRawTag(profile, tag, raw.data(), cmsUInt32Number(raw.size())));
    return raw;
}

// Converts a signed 15.16 fixed-point number that is already in host order. The cast to int32_t
// carries the sign: 0x00010000 gives 1.0 and 0xFFFF8000 gives -0.5.
inline double Fixed16(uint32_t value)
{
    return int32_t(value) / 65536.0;
}

inline bool OneOf(IccSignature signature, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        // The first character goes into the top byte, so "wtpt" becomes 0x77747074. Each name must
        // have four characters, with short ones padded by spaces as in "XYZ ". The uint8_t casts
        // keep a negative char from spreading its sign into the higher bytes.
        const IccSignature named = uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
                                   uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
        if (signature == named) return true;
    }
    return false;
}

inline void ExpectSameHeaderFields(const std::string& what, const IccHeader& ours, cmsHPROFILE theirs)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(ours.deviceClass, uint32_t(cmsGetDeviceClass(theirs)));
    EXPECT_EQ(ours.colorSpace, uint32_t(cmsGetColorSpace(theirs)));
    EXPECT_EQ(ours.pcs, uint32_t(cmsGetPCS(theirs)));
    // LittleCMS keeps only the major and minor version bytes.
    EXPECT_EQ(ours.version & 0xFFFF0000u, cmsGetEncodedICCversion(theirs));
    EXPECT_EQ(ours.flags, cmsGetHeaderFlags(theirs));
    cmsUInt64Number attributes = 0;
    cmsGetHeaderAttributes(theirs, &attributes);
    // The container keeps the 64-bit attributes as two 32-bit words, the high word first.
    EXPECT_EQ((uint64_t(ours.attributes[0]) << 32) | ours.attributes[1], attributes);
    EXPECT_EQ(ours.renderingIntent, cmsGetHeaderRenderingIntent(theirs));
    EXPECT_EQ(ours.manufacturer, cmsGetHeaderManufacturer(theirs));
    EXPECT_EQ(ours.model, cmsGetHeaderModel(theirs));
    EXPECT_EQ(ours.creator, cmsGetHeaderCreator(theirs));
    std::tm created{};
    // A failed ASSERT returns from this helper only, so the date and profile ID checks are skipped
    // while the caller carries on.
    ASSERT_TRUE(cmsGetHeaderCreationDateTime(theirs, &created));
    // std::tm counts years from 1900 and months from 0, so January 2024 is held as 124 and 0.
    EXPECT_EQ(ours.dateTime[0], created.tm_year + 1900);
    EXPECT_EQ(ours.dateTime[1], created.tm_mon + 1);
    EXPECT_EQ(ours.dateTime[2], created.tm_mday);
    EXPECT_EQ(ours.dateTime[3], created.tm_hour);
    EXPECT_EQ(ours.dateTime[4], created.tm_min);
    EXPECT_EQ(ours.dateTime[5], created.tm_sec);
    cmsUInt8Number id[16];
    cmsGetHeaderProfileID(theirs, id);
    // The 16-byte profile ID sits at the start of the container's reserved field.
    EXPECT_TRUE(std::equal(id, id + 16, ours.reserved));
}

// The numbers of one tag in host order against LittleCMS's decoded tag, for
// the types and signatures LittleCMS decodes.
inline void ExpectSameNumbers(IccSignature signature, IccSignature type, const uint8_t* data, uint32_t size,
                              cmsHPROFILE theirs)
{
    // A tag LittleCMS cannot decode is passed over without a failure. The decoded object belongs
    // to the profile handle and must not be freed here. In data, offset 0 holds the type signature
    // and the tag's own fields start at offset 8.
    void* cooked = cmsReadTag(theirs, static_cast<cmsTagSignature>(signature));
    if (cooked == nullptr) return;
    // cmsReadTag returns an untyped pointer, so each branch must cast to the structure LittleCMS
    // uses for that kind of tag.
    if (type == IccSig("XYZ ") && OneOf(signature, {"wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ", "lumi"})) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cooked);
        EXPECT_DOUBLE_EQ(xyz->X, Fixed16(HostU32(data, 8)));
        EXPECT_DOUBLE_EQ(xyz->Y, Fixed16(HostU32(data, 12)));
        EXPECT_DOUBLE_EQ(xyz->Z, Fixed16(HostU32(data, 16)));
    } else if (type == IccSig("curv") && OneOf(signature, {"rTRC", "gTRC", "bTRC", "kTRC"})) {
        const auto* curve = static_cast<const cmsToneCurve*>(cooked);
        const uint32_t count = HostU32(data, 8);
        // Counts 0 and 1 stand for an identity curve and a single gamma value, so only longer
        // curves have table entries to compare. Entry k lies at 12 + 2k; with 256 entries the last
        // is at 522.
        if (count >= 2) {
            ASSERT_EQ(cmsGetToneCurveEstimatedTableEntries(curve), count);
            const cmsUInt16Number* table = cmsGetToneCurveEstimatedTable(curve);
            EXPECT_EQ(table[0], HostU16(data, 12));
            EXPECT_EQ(table[count - 1], HostU16(data, 12 + 2 * (count - 1)));
        }
    } else if (type == IccSig("para") && OneOf(signature, {"rTRC", "gTRC", "bTRC", "kTRC"})) {
        const auto* curve = static_cast<const cmsToneCurve*>(cooked);
        const uint16_t function = HostU16(data, 8);
        // ICC numbers the parametric functions from 0 and LittleCMS from 1. The number then
        // selects how many parameters follow at offset 12: function 3 is LittleCMS type 4 and has
        // five, at offsets 12 to 28.
        ASSERT_EQ(cmsGetToneCurveParametricType(curve), function + 1);
        const cmsFloat64Number* parameters = cmsGetToneCurveParams(curve);
        const int counts[] = {1, 3, 4, 5, 7};
        for (int k = 0; k < counts[function]; ++k) EXPECT_DOUBLE_EQ(parameters[k], Fixed16(HostU32(data, 12 + 4 * k)));
    } else if (type == IccSig("sf32") && signature == IccSig("chad")) {
        const auto* matrix = static_cast<const double*>(cooked);
        // Nine fixed-point numbers, from offset 8 to offset 40, in the same order as LittleCMS's
        // matrix.
        for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(matrix[k], Fixed16(HostU32(data, 8 + 4 * k)));
    } else if (type == IccSig("mluc")) {
        const auto* mlu = static_cast<const cmsMLU*>(cooked);
        ASSERT_EQ(cmsMLUtranslationsCount(mlu), HostU32(data, 8));
        char language[3], country[3];
        ASSERT_TRUE(cmsMLUtranslationsCodes(mlu, 0, language, country));
        // The first name record starts at offset 16 with two language letters, then two country
        // letters. Packing them high byte first matches the host-order value: "en" is 0x656E.
        EXPECT_EQ((uint8_t(language[0]) << 8) | uint8_t(language[1]), HostU16(data, 16));
        EXPECT_EQ((uint8_t(country[0]) << 8) | uint8_t(country[1]), HostU16(data, 18));
    } else if (type == IccSig("desc")) {
        char ascii[256] = {};
        cmsMLUgetASCII(static_cast<const cmsMLU*>(cooked), cmsNoLanguage, cmsNoCountry, ascii, sizeof ascii);
        const uint32_t count = HostU32(data, 8);
        // The limit of 255 matches what fits in ascii beside its terminator, so a longer
        // description is compared on its first 255 characters. The stored count includes the
        // terminating null, so the text is cut at the first null before comparing.
        const std::string ours(reinterpret_cast<const char*>(data) + 12, std::min<uint32_t>(count, 255));
        EXPECT_EQ(std::string(ascii), ours.substr(0, ours.find('\0')));
    } else if (type == IccSig("chrm") && HostU16(data, 8) == 3) {
        const auto* xy = static_cast<const cmsCIExyYTRIPLE*>(cooked);
        // Each phosphor takes eight bytes from offset 12, x before y, which puts red x at 12 and
        // blue y at 32. The tolerance is far below one fixed-point step of 1/65536.
        EXPECT_NEAR(xy->Red.x, Fixed16(HostU32(data, 12)), 1e-9);
        EXPECT_NEAR(xy->Blue.y, Fixed16(HostU32(data, 32)), 1e-9);
    } else if (type == IccSig("sig ")) {
        EXPECT_EQ(*static_cast<const cmsSignature*>(cooked), HostU32(data, 8));
    } else if (type == IccSig("meas")) {
        const auto* m = static_cast<const cmsICCMeasurementConditions*>(cooked);
        EXPECT_EQ(m->Observer, HostU32(data, 8));
        EXPECT_DOUBLE_EQ(m->Backing.Y, Fixed16(HostU32(data, 16)));
        EXPECT_EQ(m->Geometry, HostU32(data, 24));
        EXPECT_DOUBLE_EQ(m->Flare, Fixed16(HostU32(data, 28)));
        EXPECT_EQ(m->IlluminantType, HostU32(data, 32));
    } else if (type == IccSig("view")) {
        const auto* v = static_cast<const cmsICCViewingConditions*>(cooked);
        EXPECT_DOUBLE_EQ(v->IlluminantXYZ.X, Fixed16(HostU32(data, 8)));
        EXPECT_DOUBLE_EQ(v->SurroundXYZ.Z, Fixed16(HostU32(data, 28)));
        EXPECT_EQ(v->IlluminantType, HostU32(data, 32));
    } else if (type == IccSig("ncl2") || type == IccSig("clrt")) {
        const auto* list = static_cast<const cmsNAMEDCOLORLIST*>(cooked);
        const bool named = type == IccSig("ncl2");
        const uint32_t count = HostU32(data, named ? 12 : 8);
        ASSERT_EQ(cmsNamedColorCount(list), count);
        // Without this return, count - 1 would wrap round to the largest uint32_t.
        if (count == 0) return;
        cmsUInt16Number pcs[3], colorant[cmsMAXCHANNELS];
        ASSERT_TRUE(cmsNamedColorInfo(list, count - 1, nullptr, nullptr, nullptr, pcs, colorant));
        // An entry is a 32-byte name, three 16-bit PCS values and, in 'ncl2' only, one 16-bit
        // value per device channel. last points at the PCS values of the final entry: for 'ncl2'
        // with 10 colours and 4 channels, entry is 46 and last is 84 + 46 * 9 + 32 = 530, with the
        // first device value at 536.
        const uint32_t entry = named ? 38 + 2 * HostU32(data, 16) : 38;
        const uint32_t last = (named ? 84 : 12) + entry * (count - 1) + 32;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(pcs[k], HostU16(data, last + 2 * k));
        if (named && HostU32(data, 16) > 0) {
            EXPECT_EQ(colorant[0], HostU16(data, last + 6));
        }
    } else if (type == IccSig("pseq")) {
        const auto* sequence = static_cast<const cmsSEQ*>(cooked);
        ASSERT_EQ(sequence->n, HostU32(data, 8));
        // An empty sequence has no first element to look at. Otherwise only the first is compared,
        // at fixed offsets from 12.
        if (sequence->n == 0) return;
        EXPECT_EQ(sequence->seq[0].deviceMfg, HostU32(data, 12));
        EXPECT_EQ(sequence->seq[0].deviceModel, HostU32(data, 16));
        EXPECT_EQ(sequence->seq[0].attributes, (uint64_t(HostU32(data, 20)) << 32) | HostU32(data, 24));
        EXPECT_EQ(uint32_t(sequence->seq[0].technology), HostU32(data, 28));
    } else if (type == IccSig("scrn")) {
        const auto* screening = static_cast<const cmsScreening*>(cooked);
        EXPECT_EQ(screening->Flag, HostU32(data, 8));
        ASSERT_EQ(screening->nChannels, HostU32(data, 12));
        EXPECT_DOUBLE_EQ(screening->Channels[0].Frequency, Fixed16(HostU32(data, 16)));
        EXPECT_DOUBLE_EQ(screening->Channels[0].ScreenAngle, Fixed16(HostU32(data, 20)));
        EXPECT_EQ(screening->Channels[0].SpotShape, HostU32(data, 24));
    } else if (type == IccSig("bfd ")) {
        const auto* ucrBg = static_cast<const cmsUcrBg*>(cooked);
        const uint32_t ucr = HostU32(data, 8);
        ASSERT_EQ(cmsGetToneCurveEstimatedTableEntries(ucrBg->Ucr), ucr);
        EXPECT_EQ(cmsGetToneCurveEstimatedTable(ucrBg->Ucr)[ucr - 1], HostU16(data, 12 + 2 * (ucr - 1)));
        // The second curve's count follows directly after the first curve's entries, so its offset
        // depends on ucr: 256 entries put it at 524.
        EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(ucrBg->Bg), HostU32(data, 12 + 2 * ucr));
    } else if (type == IccSig("dtim")) {
        const auto* time = static_cast<const std::tm*>(cooked);
        EXPECT_EQ(time->tm_year + 1900, HostU16(data, 8));
        EXPECT_EQ(time->tm_mon + 1, HostU16(data, 10));
        EXPECT_EQ(time->tm_sec, HostU16(data, 18));
    } else if (type == IccSig("data")) {
        const auto* bytes = static_cast<const cmsICCData*>(cooked);
        EXPECT_EQ(bytes->flag, HostU32(data, 8));
        // The payload starts after the type signature, the reserved word and the flag, 12 bytes in
        // all.
        EXPECT_EQ(bytes->len, size - 12);
    } else if (OneOf(type, {"mft1", "mft2", "mAB ", "mBA "})) {
        const auto* pipeline = static_cast<const cmsPipeline*>(cooked);
        // All four LUT types keep their input and output channel counts in single bytes at offsets
        // 8 and 9, so byte order plays no part.
        EXPECT_EQ(cmsPipelineInputChannels(pipeline), data[8]);
        EXPECT_EQ(cmsPipelineOutputChannels(pipeline), data[9]);
    }
}

// Everything LittleCMS reads from a profile's bytes, against the container's
// handle of the same bytes (ours, opened from a path or from memory). Raw tags
// come from a handle that never decodes, since LittleCMS re-encodes decoded tags.
inline void ExpectSameAsLcms(const std::string& what, const std::vector<uint8_t>& file, IccProfile* ours)
{
    SCOPED_TRACE(what);
    const LcmsProfile rawHandle = LcmsOpen(file), cookedHandle = LcmsOpen(file);
    ASSERT_NE(rawHandle, nullptr);
    ASSERT_NE(cookedHandle, nullptr);
    cmsHPROFILE theirs = rawHandle.get();
    IccHeader header;
    ASSERT_EQ(IccGetHeader(ours, &header), kStatusOk);
    ExpectSameHeaderFields(what, header, theirs);
    // The field comparison needs host order, so it has to come before this swap. Back in file
    // order, the structure must match the first 128 bytes of the file exactly.
    IccSwapHeaderBytes(&header);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 128, reinterpret_cast<const uint8_t*>(&header)));

    uint32_t count = 0;
    IccGetTagCount(ours, &count);
    ASSERT_EQ(int32_t(count), cmsGetTagCount(theirs));
    for (uint32_t i = 0; i < count; ++i) {
        const IccSignature signature = cmsGetTagSignature(theirs, i);
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&signature), 4));
        // Tags must stand in the same order in both readers, not merely be present in both.
        ASSERT_EQ(ours->tags[i].signature, signature);
        const std::vector<uint8_t> raw = LcmsRawTag(theirs, signature);
        const int32_t index = IccFindTagIndex(ours, signature);
        // Stopping on a size mismatch matters because the buffer for IccReadTag below is sized
        // from LittleCMS's raw length.
        ASSERT_EQ(IccGetTagSize(ours, signature), raw.size());
        IccSignature type = 0;
        ASSERT_EQ(IccGetTagType(ours, signature, &type), kStatusOk);
        EXPECT_EQ(type, FileU32(raw, 0));
        std::vector<uint8_t> host(raw.size());
        ASSERT_EQ(IccReadTag(ours, signature, nullptr, host.data()), kStatusOk);
        ExpectSameNumbers(signature, type, host.data(), uint32_t(host.size()), cookedHandle.get());
        // The swap works in place, so the number checks must read host before it. Swapping back
        // and comparing with the raw bytes also covers the fields ExpectSameNumbers does not look
        // at.
        ASSERT_EQ(IccSwapTagData(ours, uint32_t(index), IccSwapDirection::ToFile, host.data()), kStatusOk);
        EXPECT_EQ(host, raw);
    }
}

// Saves the container's handle unchanged and has LittleCMS read the copy: the
// same header fields, the same tags in the same order with the same raw data
// and the same shared (linked) tags.
inline void ExpectSavedUnchanged(const std::string& what, const std::vector<uint8_t>& file, IccProfile* ours)
{
    SCOPED_TRACE(what + " saved");
    const LcmsProfile originalHandle = LcmsOpen(file);
    ASSERT_NE(originalHandle, nullptr);
    cmsHPROFILE original = originalHandle.get();
    const auto [status, saved] = SaveToMemory(ours, uint32_t(2 * file.size() + 4096));
    ASSERT_EQ(status, kStatusOk);
    const LcmsProfile copy = LcmsOpen(saved);
    ASSERT_NE(copy, nullptr);
    IccHeader header;
    IccGetHeader(ours, &header);
    ExpectSameHeaderFields(what, header, copy.get());
    ASSERT_EQ(cmsGetTagCount(copy.get()), cmsGetTagCount(original));
    for (cmsInt32Number i = 0; i < cmsGetTagCount(original); ++i) {
        const cmsTagSignature signature = cmsGetTagSignature(original, i);
        // Position i is checked first; the data and links are then looked up by signature in each
        // handle. Neither handle decodes a tag, so the raw bytes are those of the two files.
        EXPECT_EQ(cmsGetTagSignature(copy.get(), i), signature);
        EXPECT_EQ(LcmsRawTag(copy.get(), signature), LcmsRawTag(original, signature));
        // cmsTagLinkedTo names the tag whose data this one shares, or 0 if none. Equal bytes alone
        // would not show that shared data had been written out twice.
        EXPECT_EQ(cmsTagLinkedTo(copy.get(), signature), cmsTagLinkedTo(original, signature));
    }
    // The container must also be able to open what it wrote.
    OpenedProfile reopened(saved);
    EXPECT_EQ(reopened.status, kStatusOk);
}

// The FOGRA39 printer profile that ArgyllCMS builds for this build tree;
// empty when colprof is not installed.
inline std::vector<uint8_t> Fogra39()
{
#ifdef VANTARIS_FOGRA39_PROFILE
    // ReadBytes gives an empty vector for a file it cannot open, so callers see the same result as
    // when no profile was built.
    return ReadBytes(VANTARIS_FOGRA39_PROFILE);
#else
    return {};
#endif
}

// The profile rewritten by LittleCMS as version 4.3: its LUT tags become 'mAB '/'mBA '.
inline std::vector<uint8_t> Version4Rewrite(const std::vector<uint8_t>& file)
{
    const LcmsProfile handle = LcmsOpen(file);
    if (handle == nullptr) return {};
    // The tags must be read before LcmsSave: LittleCMS copies tags it has not decoded as raw
    // bytes, which would keep their old types. An empty result means the profile could not be
    // opened or saved.
    for (cmsInt32Number i = 0; i < cmsGetTagCount(handle.get()); ++i)
        cmsReadTag(handle.get(), cmsGetTagSignature(handle.get(), i)); // decoded tags are written anew
    cmsSetProfileVersion(handle.get(), 4.3);
    return LcmsSave(handle.get());
}
#endif
