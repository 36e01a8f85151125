// Pictures through an ICC transform: each row as the transform converts it
// alone, extra channels skipped, the progress per row and its stop, and the
// refusals.
#include "imageio/ImageBufferTransform.h"

#include "icc/Engine/IccPrecalc.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr const char* kSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

struct TrafoFree {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};
using TrafoPtr = std::unique_ptr<IccTrafo, TrafoFree>;
using BufferPtr = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

TrafoPtr SrgbToCmyk()
{
    FileSpec specs[2];
    PathSet(&specs[0], kSrgb);
    PathSet(&specs[1], kCmyk);
    IccTrafo* trafo = nullptr;
    EXPECT_EQ(IccNewTrafo(kIccEnginePrecalc, 0, 0, 2, specs, nullptr, 1, kIccTrafo8Bit, nullptr, &trafo), kStatusOk);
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
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kCmyk)) GTEST_SKIP() << "profiles not installed";
    TrafoPtr trafo = SrgbToCmyk();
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
    if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(kCmyk)) GTEST_SKIP() << "profiles not installed";
    TrafoPtr trafo = SrgbToCmyk();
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
