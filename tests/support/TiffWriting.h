// TIFF files written through the program's own TIFF writer, for tests that
// need a file of a given layout: any header and rows, or pictures of more
// than 8 bits per sample, which the picture routes do not write.
#pragma once
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Streams/Streams.h"
#include "imageio/ImageCodec.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the header of info (a copy, which the writer completes) and height
// rows of bytes through a TIFF writer.
inline StatusCode WriteTiffThroughWriter(const std::string& path, ImageFileInfo info, const uint8_t* rows,
                                         uint32_t height, const ImageSourceInfo* source = nullptr)
{
    TImageWriter* writer = nullptr;
    StatusCode status = ImageWriterCreate(kImageFileTiff, &writer);
    if (status != kStatusOk) return status;
    SpecialKelFile file;
    FileSpec spec;
    PathSet(&spec, path.c_str());
    file.SetSpec(spec);
    file.SetBuffer(nullptr, 65536);
    status = file.Open(2);
    if (status == kStatusOk) status = writer->Open(&file, source, nullptr);
    if (status == kStatusOk) status = writer->WriteHeader(&info);
    if (status == kStatusOk) status = writer->WriteRows(rows, height);
    if (status == kStatusOk) status = writer->FinishWrite();
    writer->Close();
    writer->Release();
    const StatusCode closed = file.Close();
    return status != kStatusOk ? status : closed;
}

// Writes width x height pixels of the colour space's channels as native
// 16-bit words, uncompressed, at 72 pixels per inch.
inline StatusCode WriteSixteenBitTiff(const std::string& path, ColorDataType space, uint32_t width, uint32_t height,
                                      const std::vector<uint16_t>& words)
{
    const uint32_t channels = uint32_t(ColorGetChannelCount(space));
    if (words.size() < size_t(width) * height * channels) return kStatusIllegalArgument;
    ImageFileInfo info{};
    info.colorSpace = space;
    info.width = width;
    info.height = height;
    info.samplesPerPixel = channels;
    info.bitsPerSample = 16;
    info.resolutionUnit = kImageUnitPerInch;
    info.xResolution = info.yResolution = 72;
    return WriteTiffThroughWriter(path, info, reinterpret_cast<const uint8_t*>(words.data()), height);
}
