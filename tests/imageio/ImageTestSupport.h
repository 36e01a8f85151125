// Helpers of the image tests: rasters written and read with libtiff (the
// independent peer), buffers built from sample vectors, and the command-line
// tools of libtiff and libjpeg for inputs no one here wrote.
#pragma once
#include "imageio/ImageBuffer.h"
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Interleaved samples, 16-bit ones as native words in the byte vector.
struct Raster {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 8;
    std::vector<uint8_t> bytes;

    size_t RowBytes() const { return size_t(width) * samples * (bits / 8); }
    uint32_t Sample(uint32_t row, uint32_t column, uint32_t s) const
    {
        const size_t index = (size_t(row) * width + column) * samples + s;
        if (bits == 8) return bytes[index];
        uint16_t v;
        std::memcpy(&v, bytes.data() + index * 2, 2);
        return v;
    }
    void SetSample(uint32_t row, uint32_t column, uint32_t s, uint32_t value)
    {
        const size_t index = (size_t(row) * width + column) * samples + s;
        if (bits == 8) {
            bytes[index] = uint8_t(value);
        } else {
            const uint16_t v = uint16_t(value);
            std::memcpy(bytes.data() + index * 2, &v, 2);
        }
    }
};

// A raster whose samples come from value(row, column, sample).
inline Raster MakeRaster(uint32_t width, uint32_t height, uint16_t samples, uint16_t bits,
                         const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& value)
{
    Raster r{width, height, samples, bits, {}};
    r.bytes.resize(size_t(height) * r.RowBytes());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t s = 0; s < samples; ++s) r.SetSample(y, x, s, value(y, x, s));
    return r;
}

// Pseudo-random but fixed samples (photograph-like enough to exercise LZW).
inline Raster NoiseRaster(uint32_t width, uint32_t height, uint16_t samples, uint16_t bits, uint32_t seed = 1)
{
    uint32_t state = seed * 2654435761u + 1;
    return MakeRaster(width, height, samples, bits, [&](uint32_t y, uint32_t x, uint32_t s) {
        state = state * 1664525u + 1013904223u;
        const uint32_t smooth = (x * 7 + y * 3 + s * 50) & 0xFF;
        const uint32_t noise = (state >> 24) & 0x0F;
        return bits == 8 ? (smooth + noise) & 0xFF : ((smooth << 8) | (state >> 24)) & 0xFFFF;
    });
}

// How libtiff writes a test file.
struct LibtiffOptions {
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = 1;
    bool bigEndian = false;
    uint32_t rowsPerStrip = 0;  // 0: the whole image in one strip
    uint16_t extraSamples = 0;
    uint16_t inkSet = 0;
    std::function<void(TIFF*)> moreTags;
};

inline bool WriteWithLibtiff(const std::string& path, const Raster& raster, const LibtiffOptions& options)
{
    TIFF* tif = TIFFOpen(path.c_str(), options.bigEndian ? "wb" : "wl");
    if (tif == nullptr) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, raster.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, raster.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, raster.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, raster.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, options.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, options.compression);
    if (options.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, options.predictor);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip != 0 ? options.rowsPerStrip : raster.height);
    if (options.extraSamples > 0) {
        std::vector<uint16_t> kinds(options.extraSamples, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, options.extraSamples, kinds.data());
    }
    if (options.inkSet != 0) TIFFSetField(tif, TIFFTAG_INKSET, options.inkSet);
    if (options.moreTags) options.moreTags(tif);
    std::vector<uint8_t> row(raster.RowBytes());
    bool ok = true;
    for (uint32_t y = 0; y < raster.height && ok; ++y) {
        std::memcpy(row.data(), raster.bytes.data() + y * raster.RowBytes(), row.size());
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// What libtiff reads from a file: its samples (16-bit ones in host order)
// and a few fields.
struct LibtiffRead {
    Raster raster;
    uint16_t photometric = 0;
    bool ok = false;
};

inline LibtiffRead ReadWithLibtiff(const std::string& path)
{
    LibtiffRead result;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return result;
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 8;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &result.photometric);
    result.raster = Raster{width, height, samples, bits, {}};
    result.raster.bytes.resize(size_t(height) * result.raster.RowBytes());
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y)
        ok = TIFFReadScanline(tif, result.raster.bytes.data() + y * result.raster.RowBytes(), y, 0) >= 0;
    TIFFClose(tif);
    result.ok = ok;
    return result;
}

inline FileSpec SpecOf(const std::string& path)
{
    FileSpec spec;
    PathSet(&spec, path.c_str());
    return spec;
}

// The buffer's pixel bytes.
inline std::vector<uint8_t> PixelBytes(ImageBuffer* buffer)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(ImageBufferByteSize(buffer)));
    if (!bytes.empty()) {
        const void* p = ImageBufferLock(buffer);
        std::memcpy(bytes.data(), p, bytes.size());
        ImageBufferUnlock(buffer);
    }
    return bytes;
}

// A buffer holding a raster's samples as they stand.
inline ImageBuffer* BufferOf(const Raster& raster, ColorDataType colorSpace, int32_t extraChannels)
{
    ImageBuffer* buffer = nullptr;
    if (ImageBufferAllocate(&buffer, int32_t(raster.height), int32_t(raster.width), extraChannels, colorSpace,
                            raster.bits) != kStatusOk)
        return nullptr;
    std::memcpy(ImageBufferLock(buffer), raster.bytes.data(), raster.bytes.size());
    ImageBufferUnlock(buffer);
    return buffer;
}

using BufferPtr = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

// Reads a file through the front end; null with the status on failure.
inline BufferPtr ReadImage(const std::string& path, StatusCode* outStatus = nullptr)
{
    ImageBuffer* buffer = nullptr;
    const FileSpec spec = SpecOf(path);
    const StatusCode status = ImageFileRead(&spec, &buffer, nullptr, 0);
    if (outStatus != nullptr) *outStatus = status;
    return BufferPtr(buffer);
}

// The bytes of a file (empty when it cannot be read).
inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a shell command (its messages dropped); true when it exits with 0.
inline bool RunCommand(const std::string& command)
{
    return std::system(("{ " + command + " ; } 2>/dev/null").c_str()) == 0;
}

// Whether a command-line tool is installed.
inline bool HaveTool(const char* name)
{
    return RunCommand(std::string("command -v ") + name + " >/dev/null");
}

// The output of a shell command.
inline std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
}

// The information of a raster for a writer: 8 or 16 bits as the raster
// holds, the same resolution across and down.
inline ImageFileInfo InfoFor(const Raster& raster, ColorDataType space, int32_t unit, double resolution)
{
    ImageFileInfo info{};
    info.colorSpace = space;
    info.width = raster.width;
    info.height = raster.height;
    info.samplesPerPixel = raster.samples;
    info.bitsPerSample = raster.bits;
    info.resolutionUnit = unit;
    info.xResolution = resolution;
    info.yResolution = resolution;
    return info;
}

// Writes rows through the writer object of a file type; the first failing
// status, or the stream's closing status.
inline StatusCode WriteWithCodec(int32_t fileType, const std::string& path, ImageFileInfo* info,
                                 const uint8_t* rows, const PropertyList* options = nullptr,
                                 ImageMessageProc messages = nullptr, intptr_t user = 0)
{
    TImageWriter* writer = nullptr;
    StatusCode status = ImageWriterCreate(fileType, &writer);
    if (status != kStatusOk) return status;
    SpecialKelFile file;
    file.SetSpec(SpecOf(path));
    file.SetBuffer(nullptr, 65536);
    status = file.Open(2);
    if (status == kStatusOk) status = writer->Open(&file, nullptr, options);
    if (status == kStatusOk) status = writer->SetMessageCallback(messages, user);
    if (status == kStatusOk) status = writer->WriteHeader(info);
    if (status == kStatusOk) status = writer->WriteRows(rows, info->height);
    if (status == kStatusOk) status = writer->FinishWrite();
    writer->Close();
    writer->Release();
    const StatusCode closed = file.Close();
    return status != kStatusOk ? status : closed;
}
