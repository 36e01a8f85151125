// An LT colour transform over whole images: the pixels converted in place of
// the source's, extra channels carried, and the images it must refuse.
#include "imageio/LTImage.h"

#include "colorimetry/LT/LTColorTrafos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct BufferFree {
    void operator()(ImageBuffer* b) const { ImageBufferFree(b); }
};
using Buffer = std::unique_ptr<ImageBuffer, BufferFree>;

Buffer MakeImage(int32_t height, int32_t width, int32_t extra, ColorDataType code, int32_t bits = 8)
{
    ImageBuffer* b = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&b, height, width, extra, code, bits), 0);
    return Buffer(b);
}

struct TrafoRelease {
    void operator()(LTDefaultColorTrafo* t) const { t->Release(); }
};
std::unique_ptr<LTDefaultColorTrafo, TrafoRelease> MakeConversion(ColorDataType from, ColorDataType to)
{
    std::unique_ptr<LTDefaultColorTrafo, TrafoRelease> t(new LTDefaultColorTrafo);
    t->SetSrcSpace(from);
    EXPECT_EQ(t->SetDstSpace(to), 0);
    return t;
}

} // namespace

TEST(LTApplyToImage, ConvertsEveryPixelIntoTheDestination)
{
    Buffer source = MakeImage(2, 3, 0, kColorRGB);
    Buffer destination = MakeImage(2, 3, 0, kColorLab);
    auto* pixels = static_cast<uint8_t*>(ImageBufferLock(source.get()));
    std::memset(pixels, 255, 2 * 3 * 3); // white everywhere
    ImageBufferUnlock(source.get());
    auto trafo = MakeConversion(kColorRGB, kColorLab);

    ASSERT_EQ(LTApplyToImage(trafo.get(), source.get(), destination.get()), 0);

    for (int16_t row = 0; row < 2; ++row)
        for (int16_t column = 0; column < 3; ++column) {
            uint8_t lab[3] = {};
            ASSERT_EQ(ImageBufferGetPixel(destination.get(), row, column, lab), 0);
            // L 100 is 255; a and b of a neutral white sit at the middle code.
            EXPECT_EQ(lab[0], 255);
            EXPECT_NEAR(lab[1], 128, 1);
            EXPECT_NEAR(lab[2], 128, 1);
        }
}

// Eight inks plus six extra channels make a 14-byte pixel: the work buffer
// must hold it whole, and the extra channels travel with the pixel.
TEST(LTApplyToImage, WidePixelsKeepTheirExtraChannels)
{
    Buffer source = MakeImage(1, 2, 6, kColor8CLR);
    Buffer destination = MakeImage(1, 2, 6, kColor8CLR);
    auto* pixels = static_cast<uint8_t*>(ImageBufferLock(source.get()));
    for (int i = 0; i < 28; ++i) pixels[i] = uint8_t(i * 9);
    ImageBufferUnlock(source.get());
    auto trafo = MakeConversion(kColor8CLR, kColor8CLR);

    ASSERT_EQ(LTApplyToImage(trafo.get(), source.get(), destination.get()), 0);
    uint8_t pixel[14] = {};
    ASSERT_EQ(ImageBufferGetPixel(destination.get(), 0, 1, pixel), 0);
    for (int i = 8; i < 14; ++i) EXPECT_EQ(pixel[i], uint8_t((14 + i) * 9)) << i;
}

TEST(LTApplyToImage, RefusesImagesItCannotPairPixelForPixel)
{
    auto trafo = MakeConversion(kColorRGB, kColorLab);
    Buffer rgb = MakeImage(2, 3, 0, kColorRGB);
    Buffer lab = MakeImage(2, 3, 0, kColorLab);
    Buffer smaller = MakeImage(2, 2, 0, kColorLab);
    Buffer deep = MakeImage(2, 3, 0, kColorLab, 16);
    Buffer empty(ImageBufferNew());

    EXPECT_EQ(LTApplyToImage(nullptr, rgb.get(), lab.get()), kStatusIllegalArgument);
    EXPECT_EQ(LTApplyToImage(trafo.get(), rgb.get(), smaller.get()), kStatusIllegalArgument);
    EXPECT_EQ(LTApplyToImage(trafo.get(), rgb.get(), deep.get()), kStatusIllegalArgument);
    EXPECT_EQ(LTApplyToImage(trafo.get(), empty.get(), lab.get()), kStatusIllegalArgument);
}
