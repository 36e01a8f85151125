// Pictures through an ICC transform: each row as the transform converts it
// alone, extra channels skipped, the progress per row and its stop, the
// refusals, and large pictures alike on one thread or many.
#include "imageio/ImageBufferTransform.h"

#include "icc/Engine/IccPrecalc.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr const char* kSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kDefaultCmykIcc = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

struct TrafoFree {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};
using TrafoPtr = std::unique_ptr<IccTrafo, TrafoFree>;
using BufferPtr = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

// A transform from sRGB, by default 8-bit and precalculated into CMYK.
TrafoPtr SrgbTo(IccEngineKind kind = kIccEnginePrecalc, const char* destination = kDefaultCmykIcc,
                int16_t dataFormat = kIccTrafo8Bit)
{
    FileSpec specs[2];
    PathSet(&specs[0], kSrgb);
    PathSet(&specs[1], destination);
    IccTrafo* trafo = nullptr;
    EXPECT_EQ(IccNewTrafo(kind, 0, 0, 2, specs, nullptr, 1, dataFormat, nullptr, &trafo), kStatusOk);
    return TrafoPtr(trafo);
}

// An RGB picture with one extra channel; every sample differs.
BufferPtr Picture(int32_t height, int32_t width)
{
    ImageBuffer* buffer = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&buffer, height, width, 1, kColorRGB, 8), kStatusOk);
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(buffer));
    for (uint64_t i = 0; i < ImageBufferByteSize(buffer); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    ImageBufferUnlock(buffer);
    return BufferPtr(buffer);
}

std::vector<int32_t> g_progress;
int32_t g_stopAt = -1;

StatusCode Record(intptr_t user, int32_t value)
{
    EXPECT_EQ(user, 42);
    g_progress.push_back(value);
    return int32_t(g_progress.size()) == g_stopAt ? StatusCode(kStatusCancelled) : StatusCode(kStatusOk);
}

} // namespace

TEST(ImageBufferTransform, EveryRowAsTheTransformConvertsItAlone)
{
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kDefaultCmykIcc)) GTEST_SKIP() << "profiles not installed";
    TrafoPtr trafo = SrgbTo();
    ASSERT_NE(trafo, nullptr);
    BufferPtr source = Picture(4, 5);
    source->resolutionNumerator = 300;
    g_progress.clear();
    g_stopAt = -1;
    ImageBuffer* made = nullptr;
    ASSERT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, trafo.get(), Record, 42), kStatusOk);
    BufferPtr out(made);
    EXPECT_EQ(out->colorSpace, kColorCMYK);
    EXPECT_EQ(out->extraChannels, 0);
    EXPECT_EQ(out->height, 4);
    EXPECT_EQ(out->width, 5);
    EXPECT_EQ(out->bitsPerSample, 8);
    EXPECT_EQ(out->resolutionNumerator, 300);
    EXPECT_EQ(g_progress, (std::vector<int32_t>{0, 16383, 32767, 49151}));

    const auto* in = static_cast<const uint8_t*>(ImageBufferLock(source.get()));
    const auto* got = static_cast<const uint8_t*>(ImageBufferLock(out.get()));
    for (int32_t p = 0; p < 20; ++p) {
        uint8_t expected[4] = {};
        ASSERT_EQ(IccApplyTrafo(trafo.get(), 1, in + 4 * p, expected, 0, 0, nullptr), kStatusOk);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(got[4 * p + c], expected[c]) << p;
    }
    ImageBufferUnlock(source.get());
    ImageBufferUnlock(out.get());
}

TEST(ImageBufferTransform, RefusalsAndAStoppedRun)
{
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kDefaultCmykIcc)) GTEST_SKIP() << "profiles not installed";
    TrafoPtr trafo = SrgbTo();
    ASSERT_NE(trafo, nullptr);
    BufferPtr source = Picture(4, 5);
    ImageBuffer* made = reinterpret_cast<ImageBuffer*>(1);
    EXPECT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, nullptr, nullptr, 0), kStatusIllegalArgument);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(ImageBufferTransformNew(nullptr, &made, nullptr, trafo.get(), nullptr, 0), kStatusIllegalArgument);
    EXPECT_EQ(ImageBufferTransform(source.get(), nullptr, nullptr, trafo.get(), nullptr, 0), kStatusIllegalArgument);

    // A CMYK picture is not what the transform takes.
    ImageBuffer* cmyk = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&cmyk, 4, 5, 0, kColorCMYK, 8), kStatusOk);
    BufferPtr wrong(cmyk);
    EXPECT_EQ(ImageBufferTransformNew(wrong.get(), &made, nullptr, trafo.get(), nullptr, 0), kStatusIllegalColorType);
    EXPECT_EQ(made, nullptr);

    // Sizes must agree.
    ImageBuffer* small = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&small, 3, 5, 0, kColorCMYK, 8), kStatusOk);
    BufferPtr smaller(small);
    EXPECT_EQ(ImageBufferTransform(source.get(), smaller.get(), nullptr, trafo.get(), nullptr, 0), kStatusPixmapSize);

    // A progress answer other than 0 stops the run: that status, no buffer.
    g_progress.clear();
    g_stopAt = 2;
    EXPECT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, trafo.get(), Record, 42), kStatusCancelled);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(g_progress.size(), 2u);
}

namespace {

// What the transform makes of every pixel of a picture converted alone, its
// extra samples skipped; the picture's colours repeat.
std::vector<uint8_t> EachPixelAlone(IccTrafo* trafo, const ImageBuffer* picture, int outChannels)
{
    std::map<std::array<uint8_t, 3>, std::array<uint8_t, 4>> seen;
    const auto* in = static_cast<const uint8_t*>(picture->lockedAddress);
    const size_t step = size_t(ImageBufferPixelSize(picture));
    std::vector<uint8_t> expected;
    for (int64_t p = 0; p < int64_t(picture->width) * picture->height; ++p) {
        const uint8_t* pixel = in + step * size_t(p);
        const std::array<uint8_t, 3> rgb = {pixel[0], pixel[1], pixel[2]};
        auto [at, fresh] = seen.try_emplace(rgb);
        if (fresh) {
            EXPECT_EQ(IccApplyTrafo(trafo, 1, rgb.data(), at->second.data(), 0, 0, nullptr), kStatusOk);
        }
        expected.insert(expected.end(), at->second.begin(), at->second.begin() + outChannels);
    }
    return expected;
}

// A picture of a few hundred colours, each met often, and an extra channel.
BufferPtr RepeatingPicture(int32_t side)
{
    ImageBuffer* buffer = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&buffer, side, side, 1, kColorRGB, 8), kStatusOk);
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(buffer));
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Colours in threes that differ in one channel only.
            const uint32_t index = uint32_t(x * 7 + y * 13) % 331u;
            const uint32_t colour = (index / 3 + 1) * 2654435761u;
            uint8_t* pixel = bytes + 4 * (size_t(y) * size_t(side) + size_t(x));
            pixel[0] = uint8_t(colour >> 24);
            pixel[1] = uint8_t(colour >> 16);
            pixel[2] = uint8_t((colour >> 8) + 85 * (index % 3));
            pixel[3] = uint8_t(x);
        }
    ImageBufferUnlock(buffer);
    return BufferPtr(buffer);
}

std::vector<uint8_t> Samples(ImageBuffer* buffer, int channels)
{
    const auto* bytes = static_cast<const uint8_t*>(ImageBufferLock(buffer));
    const size_t step = size_t(ImageBufferPixelSize(buffer));
    std::vector<uint8_t> samples;
    for (int64_t p = 0; p < int64_t(buffer->width) * buffer->height; ++p)
        samples.insert(samples.end(), bytes + step * size_t(p), bytes + step * size_t(p) + size_t(channels));
    ImageBufferUnlock(buffer);
    return samples;
}

// Restricts the process to its first usable core while it lives.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof saved_, &saved_); }

private:
    cpu_set_t saved_;
};

} // namespace

// A picture large enough to be shared out among threads, through the
// stage-by-stage engine (which keeps the colours it met): on one core and
// on all, into a new buffer and in place, every pixel is what converting it
// alone gives; the progress only rises, and a stop still ends the run.
TEST(ImageBufferTransform, LargePicturesAreAlikeOnOneThreadOrMany)
{
    constexpr const char* kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kDefaultCmykIcc) || !std::filesystem::exists(kAdobe))
        GTEST_SKIP() << "profiles not installed";
    // The stage-by-stage engine is the dialog's default quality.
    TrafoPtr cmyk = SrgbTo(kIccEngineMatch);
    TrafoPtr adobe = SrgbTo(kIccEngineMatch, kAdobe);
    ASSERT_NE(cmyk, nullptr);
    ASSERT_NE(adobe, nullptr);
    BufferPtr source = RepeatingPicture(600);
    ImageBufferLock(source.get());
    const std::vector<uint8_t> expectedCmyk = EachPixelAlone(cmyk.get(), source.get(), 4);
    const std::vector<uint8_t> expectedRgb = EachPixelAlone(adobe.get(), source.get(), 3);
    ImageBufferUnlock(source.get());
    // In place the extra channel keeps its samples.
    std::vector<uint8_t> expectedInPlace = Samples(source.get(), 4);
    for (size_t p = 0; p < expectedInPlace.size() / 4; ++p) std::copy_n(&expectedRgb[3 * p], 3, &expectedInPlace[4 * p]);

    for (bool oneCore : {true, false}) {
        SCOPED_TRACE(oneCore ? "one core" : "all cores");
        std::unique_ptr<OneCore> pinned(oneCore ? new OneCore : nullptr);
        g_progress.clear();
        g_stopAt = -1;
        ImageBuffer* made = nullptr;
        ASSERT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, cmyk.get(), Record, 42), kStatusOk);
        BufferPtr out(made);
        EXPECT_EQ(Samples(out.get(), 4), expectedCmyk);
        ASSERT_FALSE(g_progress.empty());
        for (size_t i = 1; i < g_progress.size(); ++i) EXPECT_GE(g_progress[i], g_progress[i - 1]);
        EXPECT_EQ(g_progress.back(), 599 * 65535 / 600);  // the last row reported

        ImageBuffer* copy = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&copy, 600, 600, 1, kColorRGB, 8), kStatusOk);
        BufferPtr inPlace(copy);
        std::memcpy(ImageBufferLock(copy), ImageBufferLock(source.get()), size_t(ImageBufferByteSize(copy)));
        ImageBufferUnlock(copy);
        ImageBufferUnlock(source.get());
        ASSERT_EQ(ImageBufferTransform(copy, copy, nullptr, adobe.get(), nullptr, 0), kStatusOk);
        EXPECT_EQ(Samples(copy, 4), expectedInPlace);

        // How many rows a report covers depends on the threads; a stop
        // ends the run at the report that asks for it.
        g_progress.clear();
        g_stopAt = 1;
        EXPECT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, cmyk.get(), Record, 42), kStatusCancelled);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(g_progress.size(), 1u);
    }
}

// Noise meets nearly every colour once, so the conversion stops keeping
// colours after a trial and converts whole rows: on one core and on all,
// every pixel is still what converting it alone gives.
TEST(ImageBufferTransform, NoisePicturesAreAlikeOnOneThreadOrMany)
{
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kDefaultCmykIcc))
        GTEST_SKIP() << "profiles not installed";
    TrafoPtr cmyk = SrgbTo(kIccEngineMatch);
    ASSERT_NE(cmyk, nullptr);
    constexpr int32_t kSide = 512;
    ImageBuffer* raw = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&raw, kSide, kSide, 1, kColorRGB, 8), kStatusOk);
    BufferPtr source(raw);
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(raw));
    uint64_t state = 88172645463325252ull;
    for (uint64_t i = 0; i < ImageBufferByteSize(raw); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = uint8_t(state >> 32);
    }
    const std::vector<uint8_t> expected = EachPixelAlone(cmyk.get(), raw, 4);
    ImageBufferUnlock(raw);
    for (bool oneCore : {true, false}) {
        SCOPED_TRACE(oneCore ? "one core" : "all cores");
        std::unique_ptr<OneCore> pinned(oneCore ? new OneCore : nullptr);
        ImageBuffer* made = nullptr;
        ASSERT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, cmyk.get(), nullptr, 0), kStatusOk);
        BufferPtr out(made);
        EXPECT_TRUE(Samples(out.get(), 4) == expected);
    }
}

namespace {

// A 16-bit RGB picture with an extra channel: the left half pure red, the
// right half a ramp whose words use both bytes.
BufferPtr SixteenBitPicture(int32_t height, int32_t width)
{
    ImageBuffer* buffer = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&buffer, height, width, 1, kColorRGB, 16), kStatusOk);
    auto* words = static_cast<uint16_t*>(ImageBufferLock(buffer));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint16_t* pixel = words + 4 * (size_t(y) * size_t(width) + size_t(x));
            const bool red = x < width / 2;
            pixel[0] = red ? 65535 : uint16_t(x * 4099 + y * 257);
            pixel[1] = red ? 0 : uint16_t(x * 1031 + 17);
            pixel[2] = red ? 0 : uint16_t(65535 - y * 3001);
            pixel[3] = uint16_t(x + 1);
        }
    ImageBufferUnlock(buffer);
    return BufferPtr(buffer);
}

} // namespace

// A 16-bit picture through a 16-bit transform stays 16-bit, and every pixel
// is what the transform makes of it alone, whichever engine converts: the
// red half is one colour throughout.
TEST(ImageBufferTransform, SixteenBitPicturesThroughASixteenBitTransform)
{
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kDefaultCmykIcc)) GTEST_SKIP() << "profiles not installed";
    constexpr int32_t kHeight = 6, kWidth = 10;
    BufferPtr source = SixteenBitPicture(kHeight, kWidth);
    for (IccEngineKind kind : {kIccEnginePrecalc, kIccEngineMatch, kIccEngineSystem}) {
        SCOPED_TRACE(kind);
        TrafoPtr trafo = SrgbTo(kind, kDefaultCmykIcc, kIccTrafo16Bit);
        ASSERT_NE(trafo, nullptr);
        ImageBuffer* made = nullptr;
        ASSERT_EQ(ImageBufferTransformNew(source.get(), &made, nullptr, trafo.get(), nullptr, 0), kStatusOk);
        BufferPtr out(made);
        EXPECT_EQ(out->bitsPerSample, 16);
        EXPECT_EQ(out->colorSpace, kColorCMYK);
        const auto* in = static_cast<const uint16_t*>(ImageBufferLock(source.get()));
        const auto* got = static_cast<const uint16_t*>(ImageBufferLock(out.get()));
        uint16_t red[4] = {};
        const uint16_t pureRed[3] = {65535, 0, 0};
        ASSERT_EQ(IccApplyTrafo(trafo.get(), 1, pureRed, red, 0, 0, nullptr), kStatusOk);
        for (int32_t p = 0; p < kHeight * kWidth; ++p) {
            uint16_t expected[4] = {};
            ASSERT_EQ(IccApplyTrafo(trafo.get(), 1, in + 4 * p, expected, 0, 0, nullptr), kStatusOk);
            for (int c = 0; c < 4; ++c) ASSERT_EQ(got[4 * p + c], expected[c]) << "pixel " << p << ", channel " << c;
            if (p % kWidth < kWidth / 2) {
                for (int c = 0; c < 4; ++c) ASSERT_EQ(got[4 * p + c], red[c]) << "pixel " << p;
            }
        }
        ImageBufferUnlock(source.get());
        ImageBufferUnlock(out.get());
    }
}

// Buffers whose samples or channels are not what the transform reads and
// writes are refused with 20003 before a sample is touched: the transform
// would read or write past their pixels, or read words as bytes. The
// source's colour space is still checked first (20704).
TEST(ImageBufferTransform, LayoutsTheTransformDoesNotTakeAreRefused)
{
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kDefaultCmykIcc)) GTEST_SKIP() << "profiles not installed";
    TrafoPtr narrow = SrgbTo(kIccEngineMatch);
    TrafoPtr wide = SrgbTo(kIccEngineMatch, kDefaultCmykIcc, kIccTrafo16Bit);
    TrafoPtr narrowTable = SrgbTo(kIccEnginePrecalc);
    ASSERT_TRUE(narrow && wide && narrowTable);
    FileSpec specs[2];
    PathSet(&specs[0], kSrgb);
    PathSet(&specs[1], kDefaultCmykIcc);
    const IccPrecalcParams params{};
    IccPrecalc* rawTable = nullptr;
    ASSERT_EQ(IccNewPrecalcFromProfiles(0, 0, 2, specs, nullptr, IccSetPrecalcFlag(IccSetPrecalcFlag(0, 2, 1), 3, 6),
                                        nullptr, nullptr, 1, &params, &rawTable),
              kStatusOk);
    std::unique_ptr<IccPrecalc, StatusCode (*)(IccPrecalc*)> wideTable(rawTable, IccFreePrecalc);

    struct Layout {
        ColorDataType space;
        int32_t extra, bits;
    };
    const struct {
        const char* what;
        IccTrafo* trafo;
        const IccPrecalc* precalc;
        Layout from, to;
        StatusCode status;
    } cases[] = {
        {"16-bit picture, 8-bit transform", narrow.get(), nullptr, {kColorRGB, 0, 16}, {kColorCMYK, 0, 16},
         kStatusIllegalArgument},
        {"8-bit picture, 16-bit transform", wide.get(), nullptr, {kColorRGB, 1, 8}, {kColorCMYK, 1, 8},
         kStatusIllegalArgument},
        {"8-bit picture, 16-bit table", nullptr, wideTable.get(), {kColorRGB, 0, 8}, {kColorCMYK, 0, 8},
         kStatusIllegalArgument},
        {"16-bit picture, 8-bit table kind", narrowTable.get(), nullptr, {kColorRGB, 0, 16}, {kColorCMYK, 0, 16},
         kStatusIllegalArgument},
        {"RGB destination of CMYK", narrow.get(), nullptr, {kColorRGB, 0, 8}, {kColorRGB, 0, 8},
         kStatusIllegalArgument},
        {"RGB destination of CMYK, 16-bit", wide.get(), nullptr, {kColorRGB, 0, 16}, {kColorRGB, 0, 16},
         kStatusIllegalArgument},
        {"RGB destination of a CMYK table", nullptr, wideTable.get(), {kColorRGB, 0, 16}, {kColorRGB, 1, 16},
         kStatusIllegalArgument},
        {"16-bit destination of 8-bit samples", narrow.get(), nullptr, {kColorRGB, 0, 8}, {kColorCMYK, 0, 16},
         kStatusIllegalArgument},
        {"grey picture", narrow.get(), nullptr, {kColorGray, 2, 8}, {kColorCMYK, 0, 8}, kStatusIllegalColorType},
        {"extra channels of their own", narrow.get(), nullptr, {kColorRGB, 2, 8}, {kColorCMYK, 1, 8}, kStatusOk},
        {"16-bit throughout", wide.get(), nullptr, {kColorRGB, 1, 16}, {kColorCMYK, 0, 16}, kStatusOk},
        {"16-bit table throughout", nullptr, wideTable.get(), {kColorRGB, 0, 16}, {kColorCMYK, 2, 16}, kStatusOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuffer* from = nullptr;
        ImageBuffer* to = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&from, 3, 5, c.from.extra, c.from.space, c.from.bits), kStatusOk);
        ASSERT_EQ(ImageBufferAllocate(&to, 3, 5, c.to.extra, c.to.space, c.to.bits), kStatusOk);
        BufferPtr source(from), destination(to);
        std::memset(ImageBufferLock(from), 0x5A, size_t(ImageBufferByteSize(from)));
        ImageBufferUnlock(from);
        std::memset(ImageBufferLock(to), 0xA5, size_t(ImageBufferByteSize(to)));
        ImageBufferUnlock(to);
        EXPECT_EQ(ImageBufferTransform(from, to, c.precalc, c.trafo, nullptr, 0), c.status);
        if (c.status == kStatusOk) continue;
        const std::vector<uint8_t> untouched(size_t(ImageBufferByteSize(to)), 0xA5);
        const auto* bytes = static_cast<const uint8_t*>(ImageBufferLock(to));
        EXPECT_TRUE(std::equal(untouched.begin(), untouched.end(), bytes));
        ImageBufferUnlock(to);
        // A source the transform does not read is refused into a new
        // buffer too, and none is handed out.
        if (c.from.bits != c.to.bits || c.to.space != kColorCMYK) continue;
        ImageBuffer* made = reinterpret_cast<ImageBuffer*>(1);
        EXPECT_EQ(ImageBufferTransformNew(from, &made, c.precalc, c.trafo, nullptr, 0), c.status);
        EXPECT_EQ(made, nullptr);
    }
}
