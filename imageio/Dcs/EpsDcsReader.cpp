// The DCS reader walks the master's comments up to "%%EndSetup" collecting
// the plate table, then reads each plate at its offset. Every number taken
// from the file is checked before it positions, sizes or allocates anything:
// plates lie within the file behind the plate table, no two share a byte,
// and every plate must hold the pixels of one channel before the picture's
// memory is asked for. So a picture never needs more memory, nor a read more
// work, than the file has bytes.
#include "imageio/Dcs/EpsDcsReader.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "imageio/FilterStreams.h"
#include "imageio/ImageBufferPixels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kStreamBuffer = 65536;
constexpr uint32_t kLinePiece = 512;
// Longer lines are no comment of ours; they are refused rather than gathered.
constexpr size_t kMaxLine = 65536;
constexpr std::string_view kPostScriptStart = "%!PS-Adobe";
constexpr std::string_view kPlateFile = "%%PlateFile:";
constexpr std::string_view kImageData = "%ImageData:";
constexpr std::string_view kEndSetup = "%%EndSetup";
constexpr int32_t kFormatBinary = 1;
constexpr int32_t kFormatHex = 2;

// One whole line without its end (CR, LF, CR LF or LF CR). Lines longer than
// the stream's line piece are joined, so that a plate line with a long name
// keeps its "#" part. The end of the data reads as an empty line.
StatusCode ReadWholeLine(SpecialFile* stream, std::string* line)
{
    line->clear();
    char piece[kLinePiece];
    for (;;) {
        uint32_t count = 0;
        const StatusCode status = stream->ReadLine(piece, kLinePiece, &count);
        line->append(piece, count);
        if (status != kStatusBufferTooSmall) return kStatusOk;
        if (line->size() > kMaxLine) return kStatusFileFormat;
    }
}

// Integers as a "%d" conversion reads them: blanks skipped, an optional sign,
// at least one digit. Values beyond 32 bits are kept saturated so that the
// caller sees them out of range. False when a number is missing.
bool ParseIntegers(std::string_view text, int64_t* values, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
        const size_t digits = at;
        int64_t value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t(1) << 40);
        if (at == digits) return false;
        values[i] = negative ? -value : value;
    }
    return true;
}

// Moves past the first "%!PS-Adobe", whatever precedes it (a preview header).
StatusCode SkipToPostScript(SpecialFile* stream)
{
    std::vector<char> chunk(kStreamBuffer + kPostScriptStart.size());
    size_t carried = 0;
    uint32_t chunkStart = 0;  // file offset of chunk[0]
    for (;;) {
        uint32_t got = 0;
        stream->Read(kStreamBuffer, &got, chunk.data() + carried);
        if (got == 0) return kStatusUnexpectedEof;
        const std::string_view text(chunk.data(), carried + got);
        const size_t found = text.find(kPostScriptStart);
        if (found != std::string_view::npos)
            return stream->Seek(int32_t(chunkStart + found + kPostScriptStart.size()), kSeekFromStart);
        // The tail that may hold the start of the text goes ahead of the next piece.
        const size_t keep = std::min(kPostScriptStart.size() - 1, text.size());
        std::memmove(chunk.data(), chunk.data() + text.size() - keep, keep);
        chunkStart += uint32_t(text.size() - keep);
        carried = keep;
    }
}

struct PlateExtent {
    int32_t offset;
    int32_t length;
};

// Keywords count only at the start of a line: a title or a plate name that
// holds one is text, not a comment of ours.
bool StartsWith(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// The "#offset length" of a plate line, checked against the file.
StatusCode ParsePlateLine(std::string_view numbers, uint32_t fileLength, PlateExtent* plate)
{
    int64_t values[2] = {};
    if (!ParseIntegers(numbers, values, 2)) return kStatusFileFormat;
    const int64_t offset = values[0];
    const int64_t length = values[1];
    if (offset < 0 || length < 0 || offset + length > INT32_MAX || offset + length > int64_t(fileLength))
        return kStatusDecodeError;
    *plate = {int32_t(offset), int32_t(length)};
    return kStatusOk;
}

// The plate table from the master's comments up to "%%EndSetup".
StatusCode ReadPlateTable(SpecialFile* stream, uint32_t fileLength, std::vector<PlateExtent>* plates)
{
    std::string line;
    for (;;) {
        StatusCode status = ReadWholeLine(stream, &line);
        if (status != kStatusOk) return status;
        if (line == kEndSetup) return kStatusOk;
        if (StartsWith(line, kPlateFile)) {
            const size_t hash = line.find('#', kPlateFile.size());
            if (hash == std::string::npos) continue;
            PlateExtent plate{};
            status = ParsePlateLine(std::string_view(line).substr(hash + 1), fileLength, &plate);
            if (status != kStatusOk) return status;
            if (plates->size() >= size_t(kEpsDcsMaxPlates)) return kStatusFileFormat;
            plates->push_back(plate);
            continue;
        }
        if (line.empty()) return kStatusFileFormat;
    }
}

// Plates lie behind the master's plate table and share no byte with one
// another (our writer lays them out one after the other). A table that lists
// the same bytes again would make one small file a picture of any number of
// channels.
StatusCode CheckPlateLayout(std::vector<PlateExtent> plates, uint32_t tableEnd)
{
    std::sort(plates.begin(), plates.end(),
              [](const PlateExtent& a, const PlateExtent& b) { return a.offset < b.offset; });
    int64_t free = tableEnd;
    for (const PlateExtent& plate : plates) {
        if (plate.offset < free) return kStatusFileFormat;
        free = int64_t(plate.offset) + plate.length;
    }
    return kStatusOk;
}

// The plate's grey bytes, binary or hexadecimal, into channel plate.
StatusCode ReadPlateData(SpecialFile* stream, ImageBuffer* buffer, int32_t plate, int32_t plateEnd, int32_t format)
{
    const uint64_t count = uint64_t(buffer->width) * uint64_t(buffer->height);
    const size_t step = size_t(ImageBufferPixelSize(buffer));
    ImagePixelsScope pixels(buffer);
    if (pixels.Address() == nullptr) return kStatusIllegalArgument;
    uint8_t* target = pixels.Address() + plate;

    std::unique_ptr<ASCIIHexDecode> hex;
    SpecialFile* source = stream;
    if (format == kFormatBinary) {
        uint32_t position = 0;
        stream->Tell(&position);
        if (int64_t(count) > int64_t(plateEnd) - int64_t(position)) return kStatusDecodeError;
    } else {
        // The digits must lie within the plate as the binary bytes do.
        stream->SetReadLimit(uint32_t(plateEnd));
        hex.reset(new (std::nothrow) ASCIIHexDecode(stream, 0));
        if (hex == nullptr) {
            stream->SetReadLimit(kNoReadLimit);
            return kStatusOutOfMemory;
        }
        source = hex.get();
    }
    StatusCode status = kStatusOk;
    uint8_t chunk[4096];
    for (uint64_t done = 0; done < count && status == kStatusOk;) {
        uint32_t got = 0;
        status = source->Read(uint32_t(std::min<uint64_t>(sizeof chunk, count - done)), &got, chunk);
        if (status == kStatusOk && got == 0) status = kStatusDecodeError;
        for (uint32_t i = 0; i < got; ++i, target += step) *target = uint8_t(255 - chunk[i]);
        done += got;
    }
    if (status == kStatusUnexpectedEof) status = kStatusDecodeError;
    stream->SetReadLimit(kNoReadLimit);
    return status;
}

// The "%ImageData:" numbers: the buffer is sized by the first plate, and every
// plate must match it. pixelRoom bounds the pixels of a plate beyond its own
// length (the shortest plate of the file).
StatusCode TakeImageData(std::string_view numbers, SpecialFile* stream, ImageBuffer* buffer, int32_t plateEnd,
                         int64_t pixelRoom, int32_t* format)
{
    int64_t values[7] = {};
    if (!ParseIntegers(numbers, values, 7)) return kStatusFileFormat;
    const int64_t width = values[0], height = values[1], bits = values[2];
    *format = int32_t(std::clamp<int64_t>(values[6], -1, 3));
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || bits != 8 ||
        (*format != kFormatBinary && *format != kFormatHex))
        return kStatusFileFormat;
    if (buffer->pixels == nullptr && buffer->width == 0 && buffer->height == 0) {
        // Each pixel takes at least one byte of every plate: a plate too
        // short for its pixels is refused before their memory is asked for.
        uint32_t position = 0;
        stream->Tell(&position);
        if (width * height > std::min(int64_t(plateEnd) - int64_t(position), pixelRoom)) return kStatusDecodeError;
        const StatusCode status = ImageBufferAllocate(&buffer, int32_t(height), int32_t(width),
                                                      buffer->extraChannels, buffer->colorSpace, 8);
        if (status != kStatusOk) return status;
    }
    if (width != buffer->width || height != buffer->height || buffer->bitsPerSample != 8) return kStatusFileFormat;
    return kStatusOk;
}

// The start marker: the text between the first two double quotes.
std::string StartMarker(std::string_view text)
{
    const size_t open = text.find('"');
    if (open == std::string_view::npos) return {};
    const size_t close = text.find('"', open + 1);
    return std::string(text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
}

StatusCode ReadPlate(SpecialFile* stream, ImageBuffer* buffer, int32_t plate, int32_t plateEnd, int64_t pixelRoom)
{
    if (stream == nullptr || buffer == nullptr || plate < 0 ||
        plate >= ColorGetChannelCount(buffer->colorSpace) + buffer->extraChannels)
        return kStatusIllegalArgument;
    std::string line;
    std::string marker;
    int32_t format = 0;
    for (;;) {
        StatusCode status = ReadWholeLine(stream, &line);
        if (status != kStatusOk) return status;
        if (!marker.empty() && line == marker) {
            // The data follow the start line's end, a CR LF pair counting as
            // one end as PostScript reads it: a plate whose data begin with
            // a line feed is written with CR LF there.
            return ReadPlateData(stream, buffer, plate, plateEnd, format);
        }
        if (StartsWith(line, "%%BeginBinary:")) continue;
        // "%%ImageData:" as well as "%ImageData:".
        std::string_view text(line);
        if (StartsWith(text, "%%")) text.remove_prefix(1);
        if (StartsWith(text, kImageData)) {
            const std::string_view rest = text.substr(kImageData.size());
            status = TakeImageData(rest, stream, buffer, plateEnd, pixelRoom, &format);
            if (status != kStatusOk) return status;
            marker = StartMarker(rest);
            continue;
        }
        if (line.empty()) return kStatusFileFormat;
        uint32_t position = 0;
        stream->Tell(&position);
        if (position > uint32_t(plateEnd)) return kStatusDecodeError;
    }
}

}  // namespace

StatusCode EpsPlateRead(SpecialFile* stream, ImageBuffer* buffer, int32_t plate, int32_t plateEnd)
{
    return ReadPlate(stream, buffer, plate, plateEnd, INT64_MAX);
}

StatusCode EpsDcsFileRead(ImageBuffer** buffer, const FileSpec* spec, ImageProgressProc progress, intptr_t user)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    if (*buffer == nullptr) {
        *buffer = ImageBufferNew();
        if (*buffer == nullptr) return kStatusOutOfMemory;
    }
    StatusCode status = spec != nullptr ? StatusCode(kStatusOk) : StatusCode(kStatusFileInvalidDesc);
    SpecialKelFile file;
    if (status == kStatusOk) {
        file.SetSpec(*spec);
        status = file.SetBuffer(nullptr, kStreamBuffer);
    }
    if (status == kStatusOk) status = file.Open(1);
    uint32_t fileLength = 0;
    if (status == kStatusOk) status = file.GetLength(&fileLength);
    if (status == kStatusOk) status = file.Seek(0, kSeekFromStart);
    if (status == kStatusOk) status = SkipToPostScript(&file);

    std::vector<PlateExtent> plates;
    if (status == kStatusOk) status = ReadPlateTable(&file, fileLength, &plates);
    const int32_t count = int32_t(plates.size());
    if (status == kStatusOk && count < 2) status = kStatusFileFormat;
    uint32_t tableEnd = 0;
    if (status == kStatusOk) status = file.Tell(&tableEnd);
    if (status == kStatusOk) status = CheckPlateLayout(plates, tableEnd);
    int64_t shortest = INT64_MAX;
    for (const PlateExtent& plate : plates) shortest = std::min<int64_t>(shortest, plate.length);
    if (status == kStatusOk) {
        // The size stays open until the first plate gives it; pixels of an
        // earlier picture in the caller's buffer would not fit the new layout.
        ImageBufferDiscardPixels(*buffer, kStatusOk);
        (*buffer)->colorSpace = ColorNColorTag(int16_t(std::min(count, 15)));
        (*buffer)->extraChannels = std::max(count - 15, 0);
    }
    for (int32_t k = 0; k < count && status == kStatusOk; ++k) {
        status = file.Seek(plates[size_t(k)].offset, kSeekFromStart);
        if (status == kStatusOk)
            status = ReadPlate(&file, *buffer, k, plates[size_t(k)].offset + plates[size_t(k)].length, shortest);
        if (status == kStatusOk) status = ImageProgressReport(progress, user, ImageProgressScale(k + 1, count));
    }
    file.Close();
    if (status != kStatusOk) {
        ImageBufferFree(*buffer);
        *buffer = nullptr;
    }
    return status;
}
