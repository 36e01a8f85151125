// Encoding and decoding the hand-over message, every count checked against
// the bytes that are there before anything is read.
#include "app/HandOverMessage.h"

#include <algorithm>
#include <cstring>

namespace {

// Packs a list of arguments into one length-prefixed message, takes such a message apart again,
// and joins arguments into a command line. Encoder and decoder share the magic and the byte-order
// helpers, so a change of layout must go into both. The decoder keeps no state between calls:
// after NeedMore it has to be given the message from its first byte again.
constexpr char kMagic[4] = {'K', 'V', 'S', 'H'};

void PutU32(std::string* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const uint8_t* p)
{
    // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

std::string HandOverEncode(const std::vector<std::string>& args)
{
    std::string body(kMagic, sizeof kMagic);
    PutU32(&body, static_cast<uint32_t>(args.size()));
    for (const std::string& arg : args) {
        PutU32(&body, static_cast<uint32_t>(arg.size()));
        body += arg;
    }
    // The prefix does not count itself: for the single argument a.txt the body is 4 + 4 + 4 + 5 =
    // 17 bytes and the message 21.
    std::string message;
    PutU32(&message, static_cast<uint32_t>(body.size()));
    return message + body;
}

HandOverResult HandOverDecode(const uint8_t* data, size_t size, std::vector<std::string>* args, size_t* consumed)
{
    if (data == nullptr || args == nullptr) return HandOverResult::Invalid;
    if (size < 4) return HandOverResult::NeedMore;
    const size_t bodySize = GetU32(data);
    if (bodySize < 8 || bodySize > kHandOverMaxBytes) return HandOverResult::Invalid;
    // Compares only the magic bytes that have arrived, so a wrong start is refused without waiting
    // for the rest.
    if (std::memcmp(data + 4, kMagic, std::min<size_t>(size - 4, sizeof kMagic)) != 0) return HandOverResult::Invalid;
    if (size - 4 < bodySize) return HandOverResult::NeedMore;

    const uint8_t* body = data + 4;
    const uint32_t count = GetU32(body + 4);
    if (count > kHandOverMaxArgs) return HandOverResult::Invalid;
    size_t position = 8;
    // Collected aside, so *args stays untouched unless the whole message decodes.
    std::vector<std::string> decoded;
    for (uint32_t i = 0; i < count; ++i) {
        if (bodySize - position < 4) return HandOverResult::Invalid;
        const size_t length = GetU32(body + position);
        position += 4;
        // Since position never passes bodySize, the subtraction cannot wrap, whereas position +
        // length could where size_t has 32 bits.
        if (bodySize - position < length) return HandOverResult::Invalid;
        decoded.emplace_back(reinterpret_cast<const char*>(body + position), length);
        position += length;
    }
    if (position != bodySize) return HandOverResult::Invalid;
    *args = std::move(decoded);
    if (consumed != nullptr) *consumed = 4 + bodySize;
    return HandOverResult::Complete;
}

std::string HandOverCommandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        if (arg.empty() || arg.find_first_of(" \t\r\n") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}
