// Inputs no one here wrote: photographs decoded by djpeg and wrapped by
// ppm2tiff, synthetic rasters from raw2tiff, and their variants from tiffcp.
// Each reads pixel-identical to the decoded samples (in memory form), or is
// refused with its status.
#include "imageio/ImageFile.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Runs the libjpeg and libtiff command-line tools to make TIFF files and holds ReadImage to the
// samples those tools were given. A test builds a TIFF in a TempFolder, works out the bytes
// expected in memory form and hands both to CheckWithCopies, which reads the file itself and then
// one tiffcp variant for each entry of kCopies. The tests skip when a tool is missing, and the
// photograph test also when none of its pictures is found.
const char* const kPictures = "/usr/share/doc/libtiff-doc/manual/_images";

// The samples of a binary PGM or PPM file.
bool ReadNetpbm(const std::string& path, Raster* out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Formatted input stops before the single whitespace byte that ends the header. Left in the
    // stream, it would shift every sample by one byte.
    in.get();
    if (!in || (magic != "P5" && magic != "P6") || maximum != 255) return false;
    *out = Raster{width, height, uint16_t(magic == "P6" ? 3 : 1), 8, {}};
    out->bytes.resize(size_t(height) * out->RowBytes());
    in.read(reinterpret_cast<char*>(out->bytes.data()), std::streamsize(out->bytes.size()));
    // A short read sets the fail state, so a truncated file returns false even though *out already
    // has its full size.
    return bool(in);
}

bool HaveTools()
{
    return HaveTool("djpeg") && HaveTool("ppm2tiff") && HaveTool("tiffcp") && HaveTool("raw2tiff");
}

struct Copy {
    // Pasted unquoted into the command line, so one entry can carry several switches.
    const char* options;
    // What our reader must answer for the variant; tiffcp itself has to succeed for every entry.
    StatusCode expected;
};

const Copy kCopies[] = {
    {"-B", kStatusOk},          {"-r 7", kStatusOk},         {"-c lzw", kStatusOk},
    {"-c lzw:2", kStatusOk},    {"-c packbits", kStatusOk},  {"-B -c lzw:2 -r 13", kStatusOk},
    {"-c zip", kStatusTiffCompressed},
};

// Checks the file and every tiffcp variant of it against the expected bytes.
void CheckWithCopies(const TempFolder& folder, const std::string& path, ColorDataType space,
                     const std::vector<uint8_t>& expected)
{
    StatusCode status = kStatusOk;
    BufferPtr buffer = ReadImage(path, &status);
    // A fatal assertion leaves only this function: the calling test goes on with its next case.
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(buffer->colorSpace, space);
    EXPECT_EQ(PixelBytes(buffer.get()), expected);
    for (const Copy& copy : kCopies) {
        SCOPED_TRACE(copy.options);
        const std::string variant = folder.File("variant.tif");
        ASSERT_TRUE(RunCommand(std::string("tiffcp ") + copy.options + " '" + path + "' '" + variant + "'"));
        BufferPtr read = ReadImage(variant, &status);
        ASSERT_EQ(status, copy.expected);
        // Pixels are compared only when a buffer came back, so the zip entry can be settled by its
        // status alone.
        if (read) {
            EXPECT_EQ(PixelBytes(read.get()), expected);
        }
    }
}

}  // namespace

TEST(TiffToolInputs, PhotographsReadAsDecoded)
{
    if (!HaveTools()) GTEST_SKIP() << "libtiff or libjpeg tools missing";
    TempFolder folder;
    int checked = 0;
    for (const char* name : {"bali", "quad", "smallliz"}) {
        const std::string jpeg = std::string(kPictures) + "/" + name + ".jpg";
        if (!std::ifstream(jpeg)) continue;
        for (bool gray : {false, true}) {
            SCOPED_TRACE(std::string(name) + (gray ? " grey" : " colour"));
            const std::string pnm = folder.File(std::string(name) + (gray ? ".pgm" : ".ppm"));
            const std::string tif = folder.File(std::string(name) + (gray ? "-g.tif" : ".tif"));
            // One djpeg output feeds both ppm2tiff and ReadNetpbm, so differences between JPEG
            // decoders cannot disturb the comparison.
            ASSERT_TRUE(RunCommand(std::string("djpeg ") + (gray ? "-grayscale " : "") + "-pnm '" + jpeg + "' > '" +
                                   pnm + "'"));
            ASSERT_TRUE(RunCommand("ppm2tiff '" + pnm + "' '" + tif + "'"));
            Raster decoded;
            ASSERT_TRUE(ReadNetpbm(pnm, &decoded));
            // Grey files hold light; in memory grey is ink.
            if (gray)
                for (uint8_t& b : decoded.bytes) b = uint8_t(255 - b);
            CheckWithCopies(folder, tif, gray ? kColorGray : kColorRGB, decoded.bytes);
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no pictures of libtiff-doc";
}

TEST(TiffToolInputs, RawRastersOfEveryModel)
{
    if (!HaveTools()) GTEST_SKIP() << "libtiff tools missing";
    TempFolder folder;
    struct Case {
        const char* photometric;
        uint16_t bands;
        uint16_t bits;
        ColorDataType space;
    } cases[] = {
        {"minisblack", 1, 8, kColorGray}, {"miniswhite", 1, 16, kColorGray}, {"rgb", 3, 8, kColorRGB},
        {"rgb", 3, 16, kColorRGB},        {"cmyk", 4, 8, kColorCMYK},       {"cmyk", 5, 16, kColorCMYK},
        {"cielab", 3, 8, kColorLab},      {"icclab", 3, 16, kColorLab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.photometric) + " " + std::to_string(c.bits));
        // The size is repeated as -w 37 -l 21 in the command below; raw2tiff has no header to take
        // it from, so both must change together.
        const Raster raster = NoiseRaster(37, 21, c.bands, c.bits, 3);
        const std::string raw = folder.Write("in.raw", std::string(raster.bytes.begin(), raster.bytes.end()));
        const std::string tif = folder.File("raw.tif");
        // -M: most significant bit first, the only fill order the codec reads.
        ASSERT_TRUE(RunCommand(std::string("raw2tiff -M -c none -w 37 -l 21 -b ") + std::to_string(c.bands) + " -d " +
                               (c.bits == 8 ? "byte" : "short") + " -p " + c.photometric + " '" + raw + "' '" + tif +
                               "'"));
        // Starts as the file's samples and is changed only where memory form differs. An 8-bit
        // minisblack 200 becomes ink 55. For cielab, signed a and b move up by 0x80, so 0x00
        // becomes 0x80 and 0x80 wraps to 0x00; icclab already stores them with that offset and
        // stays as it is.
        Raster expected = raster;
        const uint32_t top = c.bits == 8 ? 0xFF : 0xFFFF;
        for (uint32_t y = 0; y < raster.height; ++y) {
            for (uint32_t x = 0; x < raster.width; ++x) {
                if (std::string(c.photometric) == "minisblack") expected.SetSample(y, x, 0, top - raster.Sample(y, x, 0));
                if (std::string(c.photometric) == "cielab")
                    for (uint32_t s : {1u, 2u}) expected.SetSample(y, x, s, (raster.Sample(y, x, s) + 0x80) & 0xFF);
            }
        }
        CheckWithCopies(folder, tif, c.space, expected.bytes);
    }
}
