// Reading and writing TIFF with the program's own codec against libtiff on
// the same 4000 x 3000 files (8-bit RGB, 16-bit RGB, 8-bit CMYK; uncompressed,
// LZW, LZW with the predictor, PackBits), in MB of pixels per second; and
// ImageBufferConvert from RGB to Lab against LittleCMS 2's cmsDoTransform in
// pixels per second (speed only: the two define the conversion differently).
// A ratio line follows each conversion pair; ours shares a picture out among
// the cores the run may use, so run it under taskset with one core to
// compare one core against one.
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/SideBySide.h"

#include "foundation/Files/FileSpec.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

namespace {

// The TIFF benchmarks share this size. One rgb8 picture is 4000 x 3000 x 3 = 36,000,000 bytes,
// cmyk8 takes 48,000,000 and rgb16 72,000,000.
constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// Describes one pixel layout: the name goes into file and benchmark names, samples and bits give
// the row size, photometric is for libtiff and space for ImageBuffer. The two colour fields must
// agree.
struct Form {
    const char* name;
    uint16_t samples;
    uint16_t bits;
    uint16_t photometric;
    ColorDataType space;
};

const Form kForms[] = {
    {"rgb8", 3, 8, PHOTOMETRIC_RGB, kColorRGB},
    {"rgb16", 3, 16, PHOTOMETRIC_RGB, kColorRGB},
    {"cmyk8", 4, 8, PHOTOMETRIC_SEPARATED, kColorCMYK},
};

// Predictor uses the TIFF tag's values: 1 for none, 2 for horizontal differencing, where each
// sample is stored as its difference from the same channel of the pixel to its left.
struct Compression {
    const char* name;
    uint16_t code;
    uint16_t predictor;
};

const Compression kCompressions[] = {
    {"none", COMPRESSION_NONE, 1},
    {"lzw", COMPRESSION_LZW, 1},
    {"lzw-predictor", COMPRESSION_LZW, 2},
    {"packbits", COMPRESSION_PACKBITS, 1},
};

// The directory stays after the run, which lets FileFor find its files again next time.
std::string Folder()
{
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantaris-bench-tiff").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Photograph-like rows: smooth ramps with a little noise.
std::vector<uint8_t> Row(const Form& form, uint32_t y)
{
    // Samples are interleaved and rows have no padding: 12,000 bytes for rgb8, 24,000 for rgb16
    // and 16,000 for cmyk8.
    const size_t bytes = size_t(kWidth) * form.samples * (form.bits / 8);
    std::vector<uint8_t> row(bytes);
    // Seeded from the row number alone, so a row comes out the same whichever caller asks for it
    // and in whatever order. The unsigned arithmetic wraps by design.
    uint32_t state = y * 2654435761u + 7;
    for (uint32_t x = 0; x < kWidth; ++x) {
        for (uint32_t s = 0; s < form.samples; ++s) {
            state = state * 1664525u + 1013904223u;
            // The ramp steps every 16 columns and 12 rows, and channels lie 40 apart. For x = 160,
            // y = 24, s = 1 it is 10 + 2 + 40 = 52, and the top bits of the generator add 0 to 3.
            const uint32_t value = ((x / 16 + y / 12 + s * 40) & 0xFF) + ((state >> 29) & 3);
            const size_t i = (size_t(x) * form.samples + s);
            if (form.bits == 8) {
                row[i] = uint8_t(value);
            } else {
                // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 100 becomes
                // 25700. The bytes are stored in the machine's own order, as libtiff expects from
                // its callers.
                const uint16_t v = uint16_t(value * 257);
                std::memcpy(row.data() + 2 * i, &v, 2);
            }
        }
    }
    return row;
}

// The file of a form and compression, written by libtiff once.
std::string FileFor(const Form& form, const Compression& compression)
{
    const std::string path = Folder() + "/" + form.name + "-" + compression.name + ".tif";
    // An existing file is used as it is. After a change to Row, the size or the tags, the old
    // files must be deleted, or the benchmarks go on reading the previous content.
    if (std::filesystem::exists(path)) return path;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, form.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, form.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, form.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression.code);
    // Set after the compression, because libtiff knows the predictor tag only once a codec that
    // supports it has been chosen. It is left out for the value 1, which also covers the forms
    // without such a codec.
    if (compression.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, compression.predictor);
    // Zero lets libtiff choose the strip height, so the file has many strips and ReadLibtiff has
    // to loop over them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    for (uint32_t y = 0; y < kHeight; ++y) {
        // A fresh, writable row for each line: TIFFWriteScanline takes a non-const pointer, and
        // encoding with the predictor may alter the data in place.
        std::vector<uint8_t> row = Row(form, y);
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return path;
}

// The size of the unpacked pixels, whatever the compression, so the rates for packed and unpacked
// files refer to the same amount of picture.
uint64_t PixelBytes(const Form& form)
{
    return uint64_t(kWidth) * kHeight * form.samples * (form.bits / 8);
}

void ReadOurs(benchmark::State& state, const Form& form, const Compression& compression)
{
    FileSpec spec;
    // FileFor creates a file that does not exist yet, and does so before the loop, outside the
    // timing.
    PathSet(&spec, FileFor(form, compression).c_str());
    for (auto _ : state) {
        // Each iteration reads into a new buffer and frees it, so allocation counts as part of
        // reading.
        ImageBuffer* buffer = nullptr;
        if (ImageFileRead(&spec, &buffer, nullptr, 0) != kStatusOk) state.SkipWithError("read failed");
        ImageBufferFree(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * PixelBytes(form)));
}

void ReadLibtiff(benchmark::State& state, const Form& form, const Compression& compression)
{
    const std::string path = FileFor(form, compression);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        // Allocated inside the loop to match ReadOurs, which also gets new memory for each read.
        std::vector<uint8_t> pixels(size_t(PixelBytes(form)));
        tmsize_t at = 0;
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            // The call returns the number of decoded bytes, so at moves to where the next strip
            // begins. Passing the space that remains keeps a strip from being written past the
            // end, and the last one may be shorter.
            const tmsize_t got = TIFFReadEncodedStrip(tif, s, pixels.data() + at, tmsize_t(pixels.size()) - at);
            if (got < 0) state.SkipWithError("libtiff read failed");
            at += got;
        }
        benchmark::DoNotOptimize(pixels.data());
        TIFFClose(tif);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * PixelBytes(form)));
}

// A buffer with the form's pixels.
ImageBuffer* BufferOf(const Form& form)
{
    ImageBuffer* buffer = nullptr;
    // Height comes before width here. The caller owns the buffer and frees it with
    // ImageBufferFree.
    ImageBufferAllocate(&buffer, kHeight, kWidth, 0, form.space, form.bits);
    uint8_t* pixels = static_cast<uint8_t*>(ImageBufferLock(buffer));
    for (uint32_t y = 0; y < kHeight; ++y) {
        const std::vector<uint8_t> row = Row(form, y);
        // Places row y at y times the row size, which relies on the buffer having no padding
        // between rows.
        std::memcpy(pixels + y * row.size(), row.data(), row.size());
    }
    ImageBufferUnlock(buffer);
    return buffer;
}

// Writing: ours writes one uncompressed layout of 8-bit buffers.
void WriteOurs(benchmark::State& state, const Form& form)
{
    // The pixels are made before the loop, so only writing is timed. Iterations overwrite the same
    // file, which is removed afterwards.
    ImageBuffer* buffer = BufferOf(form);
    const std::string path = Folder() + "/ours-" + form.name + ".tif";
    for (auto _ : state)
        if (ImageFileWrite(path.c_str(), buffer, kImageWriteTiff, nullptr, 0) != kStatusOk)
            state.SkipWithError("write failed");
    ImageBufferFree(buffer);
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations() * PixelBytes(form)));
}

void WriteLibtiff(benchmark::State& state, const Form& form)
{
    ImageBuffer* buffer = BufferOf(form);
    // Stays locked through the whole loop, since pixels is read in each iteration; it is unlocked
    // before the buffer is freed.
    const uint8_t* pixels = static_cast<const uint8_t*>(ImageBufferLock(buffer));
    const size_t rowBytes = size_t(kWidth) * form.samples * (form.bits / 8);
    const std::string path = Folder() + "/libtiff-" + form.name + ".tif";
    // One scratch row for the loop: the source is const, while libtiff wants memory it may change.
    // The copy is part of the measured time.
    std::vector<uint8_t> row(rowBytes);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, form.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, form.bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, form.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The whole picture is a single strip. No compression tag is set, and libtiff then writes
        // uncompressed data.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
        for (uint32_t y = 0; y < kHeight; ++y) {
            std::memcpy(row.data(), pixels + y * rowBytes, rowBytes);
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        // Closing is timed too, because this is where libtiff flushes the remaining data and
        // writes the directory.
        TIFFClose(tif);
    }
    ImageBufferUnlock(buffer);
    ImageBufferFree(buffer);
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations() * PixelBytes(form)));
}

constexpr int kConvertSide = 1000;

// The picture converted: the reading benchmark's rows (gradient blocks with
// a little noise, so colours repeat as in photographs), or bytes of a random
// generator, where hardly any colour repeats (the worst case for a converter
// that reuses results).
std::vector<uint8_t> ConvertPicture(bool noise)
{
    std::vector<uint8_t> in(size_t(kConvertSide) * kConvertSide * 3);
    uint32_t state = 12345;
    for (int y = 0; y < kConvertSide; ++y) {
        // Row returns 4000 pixels, of which the first 1000, or 3000 bytes, are used here.
        const std::vector<uint8_t> row = Row(kForms[0], uint32_t(y));
        uint8_t* out = in.data() + size_t(y) * kConvertSide * 3;
        for (size_t i = 0; i < size_t(kConvertSide) * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte of the state, since the low bits of such a generator repeat after
            // short periods.
            out[i] = noise ? uint8_t(state >> 24) : row[i];
        }
    }
    return in;
}

void ConvertOurs(benchmark::State& state, bool noise)
{
    ImageBuffer* source = nullptr;
    ImageBuffer* destination = nullptr;
    ImageBufferAllocate(&source, kConvertSide, kConvertSide, 0, kColorRGB, 8);
    ImageBufferAllocate(&destination, kConvertSide, kConvertSide, 0, kColorLab, 8);
    const std::vector<uint8_t> picture = ConvertPicture(noise);
    // The picture is copied in one block, so this too depends on rows without padding: 1000 x 1000
    // x 3 bytes.
    std::memcpy(ImageBufferLock(source), picture.data(), picture.size());
    ImageBufferUnlock(source);
    // The key depends on the kind of picture, so the two comparisons do not mix their times. It
    // must match the keys used at registration.
    side_by_side::SideTimer timer(noise ? "convert_noise_ours" : "convert_ours", side_by_side::ClockForThisRun());
    for (auto _ : state) ImageBufferConvert(source, destination, nullptr, 0);
    // Stopped before the buffers are freed, so that the clean-up stays out of the ratio.
    timer.Stop(state);
    ImageBufferFree(source);
    ImageBufferFree(destination);
    state.SetItemsProcessed(int64_t(state.iterations()) * kConvertSide * kConvertSide);
}

void ConvertLcms(benchmark::State& state, bool noise)
{
    const std::vector<uint8_t> in = ConvertPicture(noise);
    std::vector<uint8_t> out(in.size());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // A null white point selects D50, the white of the ICC connection space.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_PERCEPTUAL, 0);
    side_by_side::SideTimer timer(noise ? "convert_noise_lcms" : "convert_lcms", side_by_side::ClockForThisRun());
    for (auto _ : state) {
        // The size counts pixels, not bytes: 1,000,000 for buffers of 3,000,000 bytes.
        cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(kConvertSide * kConvertSide));
        benchmark::DoNotOptimize(out.data());
    }
    timer.Stop(state);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    state.SetItemsProcessed(int64_t(state.iterations()) * kConvertSide * kConvertSide);
}

// Registers the benchmarks while static objects are initialised, before main. It has to stay below
// kForms and kCompressions, which it reads: 24 reads, 5 writes and 4 conversions, followed in each
// conversion pair by its ratio.
const bool kRegistered = [] {
    // Turns off libtiff's warnings for the whole program, so they do not break up the report.
    TIFFSetWarningHandler(nullptr);
    for (const Form& form : kForms) {
        for (const Compression& compression : kCompressions) {
            const std::string suffix = std::string(form.name) + "/" + compression.name;
            // Wall-clock time is used because work spread over several threads would not show
            // properly in the main thread's processor time.
            benchmark::RegisterBenchmark(("TiffRead/ours/" + suffix).c_str(), ReadOurs, form, compression)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("TiffRead/libtiff/" + suffix).c_str(), ReadLibtiff, form, compression)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
        }
        // Our writer is measured with 8-bit forms only, so rgb16 has a libtiff figure and no
        // counterpart.
        if (form.bits == 8)
            benchmark::RegisterBenchmark((std::string("TiffWrite/ours/") + form.name).c_str(), WriteOurs, form)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("TiffWrite/libtiff/") + form.name).c_str(), WriteLibtiff, form)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (const bool noise : {false, true}) {
        const std::string picture = noise ? "ConvertRgbToLab8Noise/" : "ConvertRgbToLab8/";
        benchmark::RegisterBenchmark((picture + "ours").c_str(), ConvertOurs, noise)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((picture + "lcms").c_str(), ConvertLcms, noise)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        // Together with the endings this gives convert_ours and convert_lcms, or
        // convert_noise_ours and convert_noise_lcms, the names under which the timers above
        // report.
        const std::string key = noise ? "convert_noise_" : "convert_";
        side_by_side::RegisterComparison(picture + "ratio", key + "ours", key + "lcms", 1.3);
    }
    return true;
}();

}  // namespace
