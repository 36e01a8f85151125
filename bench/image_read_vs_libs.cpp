// Reading JPEG and PNG pictures through ImageFileRead against the libraries'
// own direct interfaces on the same files: libjpeg's scanline loop and
// libpng's simplified API. MB of decoded samples per second; the files
// (2000 x 1500, RGB and grey, PNG also interlaced) are written once by the
// libraries themselves. After each pair a ratio line gives both wall times
// and the library's time over ours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/SideBySide.h"
#include "foundation/Files/FileSpec.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

namespace {

constexpr uint32_t kWidth = 2000;
constexpr uint32_t kHeight = 1500;

// The name becomes part of both the file name and the benchmark keys, so it must be unique and
// usable in a path.
struct Form {
    const char* name;
    int components;
    bool interlaced;  // PNG only
};

const Form kForms[] = {{"rgb", 3, false}, {"grey", 1, false}, {"rgb-interlaced", 3, true}};

std::string Folder()
{
    // The folder is created on the first call only; later calls reuse the path.
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantaris-bench-image").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Photograph-like samples: smooth ramps with a little noise.
std::vector<uint8_t> Samples(int components)
{
    // Samples are interleaved and rows are packed without padding, the layout that both writers'
    // row pointers rely on.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * components);
    uint32_t state = 7;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int s = 0; s < components; ++s) {
                state = state * 1664525u + 1013904223u;
                // The noise takes two bits of the generator, 0 to 3. At x = 160, y = 120, s = 1
                // the ramp is 10 + 10 + 40 = 60, so the sample lies between 60 and 63. The mask
                // wraps ramps that pass 255, as 124 + 124 + 40 = 288 becomes 32.
                pixels[(size_t(y) * kWidth + x) * components + s] =
                    uint8_t(((x / 16 + y / 12 + s * 40) & 0xFF) + ((state >> 29) & 3));
            }
    return pixels;
}

uint64_t SampleBytes(const Form& form)
{
    // Widened to 64 bits before multiplying; an RGB form gives 2000 * 1500 * 3 = 9000000 bytes, a
    // grey one 3000000.
    return uint64_t(kWidth) * kHeight * form.components;
}

std::string JpegFile(const Form& form)
{
    const std::string path = Folder() + "/" + form.name + ".jpg";
    // A file from an earlier run is reused as it stands, so after changing the samples, the size
    // or the encoder settings the old file must be deleted for the change to take effect.
    if (std::filesystem::exists(path)) return path;
    const std::vector<uint8_t> pixels = Samples(form.components);
    FILE* out = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = form.components;
    info.in_color_space = form.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that must be set first, and they reset the
    // quality, so jpeg_set_quality must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline itself as it accepts rows, which is what ends this loop.
    while (info.next_scanline < kHeight) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * kWidth * form.components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out the last buffered data, so it has to come before the file is closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    return path;
}

std::string PngFile(const Form& form)
{
    const std::string path = Folder() + "/" + form.name + ".png";
    if (std::filesystem::exists(path)) return path;
    const std::vector<uint8_t> pixels = Samples(form.components);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    FILE* out = std::fopen(path.c_str(), "wb");
    png_init_io(png, out);
    png_set_IHDR(png, info, kWidth, kHeight, 8, form.components == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_image takes the whole picture as row pointers and makes the Adam7 passes over it
    // itself, so interlaced and plain forms share this code.
    std::vector<png_bytep> rows(kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        rows[y] = const_cast<uint8_t*>(pixels.data()) + size_t(y) * kWidth * form.components;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return path;
}

using side_by_side::Clock;
using side_by_side::SideTimer;

void ReadOurs(benchmark::State& state, const std::string& path, uint64_t bytes, const std::string& key)
{
    FileSpec spec;
    PathSet(&spec, path.c_str());
    SideTimer timer(key, Clock::Wall);
    for (auto _ : state) {
        // The decoder supplies a new buffer on each iteration, so its allocation and release are
        // part of our time; the library readers below decode into one vector allocated before the
        // loop.
        ImageBuffer* buffer = nullptr;
        if (ImageFileRead(&spec, &buffer, nullptr, 0) != kStatusOk) state.SkipWithError("read failed");
        ImageBufferFree(buffer);
    }
    timer.Stop(state);
    // The rate counts decoded samples, not the compressed size of the file.
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void ReadLibjpeg(benchmark::State& state, const Form& form)
{
    const std::string path = JpegFile(form);
    std::vector<uint8_t> pixels(size_t(SampleBytes(form)));
    SideTimer timer(std::string("JpegRead/libjpeg/") + form.name, Clock::Wall);
    for (auto _ : state) {
        // The file is opened anew each time, so opening and header parsing are timed, as they are
        // when ImageFileRead starts from a path.
        FILE* in = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, in);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // output_width and output_components are valid only after jpeg_start_decompress. Each
            // row is decoded straight into its place in the picture, with no copy afterwards.
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * info.output_components;
            jpeg_read_scanlines(&info, &row, 1);
        }
        // jpeg_finish_decompress expects all scanlines to have been read, which the loop above
        // ensures.
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(in);
        benchmark::DoNotOptimize(pixels.data());
    }
    timer.Stop(state);
    state.SetBytesProcessed(int64_t(state.iterations() * SampleBytes(form)));
}

void ReadLibpng(benchmark::State& state, const Form& form)
{
    const std::string path = PngFile(form);
    std::vector<uint8_t> pixels(size_t(SampleBytes(form)));
    SideTimer timer(std::string("PngRead/libpng/") + form.name, Clock::Wall);
    for (auto _ : state) {
        png_image image;
        // The simplified API requires a zeroed structure with its version set before the first
        // call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0) state.SkipWithError("libpng open failed");
        // Opening fills in the file's own format, so the wanted one is set afterwards; it must
        // agree with the component count that sized the vector.
        image.format = form.components == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
        // A row stride of 0 means tightly packed rows. This call also releases what the opening
        // call allocated, so no png_image_free follows.
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
            state.SkipWithError("libpng read failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    timer.Stop(state);
    state.SetBytesProcessed(int64_t(state.iterations() * SampleBytes(form)));
}

// The initialiser registers everything before main starts. Benchmarks run in registration order,
// so each comparison is registered after the two sides it reads.
const bool kRegistered = [] {
    for (const Form& form : kForms) {
        if (!form.interlaced) {
            const std::string ours = std::string("JpegRead/ours/") + form.name;
            // The lambda copies form and key, since it runs long after this loop has ended.
            // JpegFile is evaluated as an argument, so a missing file is written before ReadOurs
            // starts its timer.
            benchmark::RegisterBenchmark(ours.c_str(), [form, ours](benchmark::State& s) {
                ReadOurs(s, JpegFile(form), SampleBytes(form), ours);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark((std::string("JpegRead/libjpeg/") + form.name).c_str(), ReadLibjpeg, form)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            // Both keys must match the strings given to the SideTimers exactly:
            // "JpegRead/ours/rgb" here pairs with the "JpegRead/libjpeg/rgb" that ReadLibjpeg
            // builds for itself.
            side_by_side::RegisterComparison(std::string("JpegRead/ratio/") + form.name, ours,
                                             std::string("JpegRead/libjpeg/") + form.name);
        }
        const std::string ours = std::string("PngRead/ours/") + form.name;
        benchmark::RegisterBenchmark(ours.c_str(), [form, ours](benchmark::State& s) {
            ReadOurs(s, PngFile(form), SampleBytes(form), ours);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("PngRead/libpng/") + form.name).c_str(), ReadLibpng, form)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        side_by_side::RegisterComparison(std::string("PngRead/ratio/") + form.name, ours,
                                         std::string("PngRead/libpng/") + form.name, form.interlaced ? 0.95 : 0);
    }
    return true;
}();

}  // namespace
