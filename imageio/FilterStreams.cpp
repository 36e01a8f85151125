// The filter streams: the base that refuses seeking and the hexadecimal text
// decoder.
#include "imageio/FilterStreams.h"

#include <algorithm>

namespace {

// Classes of a source byte.
constexpr uint8_t kSkip = 0xF0;
constexpr uint8_t kEnd = 0xF1;
constexpr uint8_t kInvalid = 0xFF;

// The decoding table, shared by every decoder and rebuilt by each one.
uint8_t gHexTable[256];

void BuildHexTable()
{
    std::fill(std::begin(gHexTable), std::end(gHexTable), kInvalid);
    for (int c = '0'; c <= '9'; ++c) gHexTable[c] = uint8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) gHexTable[c] = uint8_t(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) gHexTable[c] = uint8_t(c - 'a' + 10);
    for (int c : {' ', '\t', '\n', '\r'}) gHexTable[c] = kSkip;
    gHexTable[static_cast<unsigned char>('>')] = kEnd;
}

}  // namespace

StatusCode GenericFilter::RawSeek(int32_t, int32_t)
{
    return kStatusNotDefined;
}

StatusCode GenericFilter::RawLength(uint32_t*)
{
    return kStatusNotDefined;
}

StatusCode GenericFilter::RawClose()
{
    CloseHook();
    return kStatusOk;
}

ASCIIHexDecode::ASCIIHexDecode(TFile* source, int32_t bufferSize) : GenericFilter(source)
{
    const uint32_t size = uint32_t(std::clamp<int32_t>(bufferSize, 0, int32_t(sizeof internal_)));
    SetBuffer(size > 0 ? internal_ : nullptr, size);
    BuildHexTable();
    mode_ = 1;
}

StatusCode ASCIIHexDecode::RawRead(uint32_t count, uint32_t* outCount, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    StatusCode status = kStatusOk;
    if (endSeen_ != 0) {
        endOfData_ = 1;
        if (outCount != nullptr) *outCount = 0;
        return kStatusOk;
    }
    int high = -1;  // the first digit of a pair, waiting for its second
    while (delivered < count) {
        uint8_t byte = 0;
        uint32_t got = 0;
        status = source_ != nullptr ? source_->Read(1, &got, &byte) : StatusCode(kStatusNotDefined);
        if (status != kStatusOk || got == 0) {
            endSeen_ = 1;
            break;
        }
        const uint8_t kind = gHexTable[byte];
        if (kind == kSkip) continue;
        if (kind == kEnd) {
            endSeen_ = 1;
            break;
        }
        if (kind == kInvalid) {
            // Nothing after broken data is trusted: the data end here.
            endSeen_ = 1;
            status = kStatusDecodeError;
            break;
        }
        if (high < 0) {
            high = kind;
        } else {
            out[delivered++] = uint8_t((high << 4) | kind);
            high = -1;
        }
    }
    if (outCount != nullptr) *outCount = delivered;
    if (delivered == 0) endOfData_ = 1;
    return status;
}
