// Picture documents over the real image layer: a TIFF no one here wrote
// opens in full and scaled, and a saved picture is read back by libtiff.
#include "imageio/ImageDocumentServices.h"

#include "ImageTestSupport.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Documents/DocumentServices.h"

#include <memory>

namespace {

// Checks the document layer with the real image operations installed behind it. SetUp installs the
// operations before each test and TearDown clears them, so a test must finish its document and
// pixel calls in its own body. One test takes a TIFF from disk through a document and back to
// disk; the other calls the operations table directly.
class PictureDocuments : public ::testing::Test {
protected:
    void SetUp() override { ImageInstallDocumentImageOps(); }
    void TearDown() override { DocumentSetImageOps(nullptr); }
    TempFolder folder_;
};

} // namespace

TEST_F(PictureDocuments, OpenInFullAndScaledAndSaveThroughTheImageLayer)
{
    const Raster raster = NoiseRaster(40, 30, 3, 8);
    const std::string source = folder_.File("photo.tif");
    ASSERT_TRUE(WriteWithLibtiff(source, raster, LibtiffOptions{}));
    const FileSpec spec = SpecOf(source);

    // A size of 0 by 0 asks for the picture unscaled.
    std::unique_ptr<THandlePict> full(THandlePict::OpenWithSize(&spec, 0, 0));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 40);
    EXPECT_EQ(full->GetHeight(), 30);
    EXPECT_EQ(full->GetColorDataType(), kColorRGB);
    EXPECT_EQ(PixelBytes(full->GetImage()), raster.bytes);

    std::unique_ptr<THandlePict> scaled(THandlePict::OpenWithSize(&spec, 20, 20));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetWidth(), 20);
    // The 20 by 20 request acts as a box: 40 x 30 halves to 20 x 15, keeping the proportions.
    EXPECT_EQ(scaled->GetHeight(), 15);

    const FileSpec copy = SpecOf(folder_.File("copy.tif"));
    ASSERT_EQ(full->SaveAs(&copy), kStatusOk);
    const LibtiffRead back = ReadWithLibtiff(folder_.File("copy.tif"));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.raster.width, 40u);
    EXPECT_EQ(back.raster.bytes, raster.bytes);
}

TEST_F(PictureDocuments, PixelsOutsideTheImageAreRefused)
{
    const DocumentImageOps* ops = DocumentGetImageOps();
    ASSERT_NE(ops, nullptr);
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> image(ops->create(3, 2, kColorRGB, 8));
    ASSERT_NE(image, nullptr);
    uint8_t pixel[3] = {1, 2, 3};
    // Coordinates run in the opposite order to create's sizes: the first stays below 2, the second
    // below 3, so (1, 2) is the last pixel.
    EXPECT_EQ(ops->setPixel(image.get(), 1, 2, pixel), kStatusOk);
    EXPECT_NE(ops->setPixel(image.get(), 2, 0, pixel), kStatusOk);
    EXPECT_NE(ops->getPixel(image.get(), 0, -1, pixel), kStatusOk);
    // Starts at zero, so the 3 below can only come from the image.
    uint8_t read[3] = {};
    EXPECT_EQ(ops->getPixel(image.get(), 1, 2, read), kStatusOk);
    EXPECT_EQ(read[2], 3);
}
