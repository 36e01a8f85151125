// The reply collector of PortReadUntil, fed directly: terminator matching,
// NUL bytes, and the size rule that keeps the buffer terminated.
#include "measuring/Serial/SerialByteCollector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Outcome {
    StatusCode status;
    bool complete;
    std::string text;
    int32_t count;
};

// Feeds the bytes one at a time, as a port would deliver them, into a buffer eight bytes longer
// than size and filled with '#', so that a write past the size shows up. A negative size gives
// just those eight guard bytes.
Outcome Collect(const std::string& bytes, const char* terminator, int32_t size, bool withBuffer = true)
{
    std::string buffer(static_cast<size_t>(size > 0 ? size : 0) + 8, '#');
    SerialByteCollector collector(terminator, withBuffer ? buffer.data() : nullptr, size);
    StatusCode status = kStatusOk;
    for (char byte : bytes) {
        status = collector.Take(static_cast<uint8_t>(byte));
        // Stops at the first error or at the full terminator, so later bytes are never offered and
        // status belongs to the last byte taken.
        if (status != kStatusOk || collector.Complete()) break;
    }
    // Nothing is ever written past the size.
    for (size_t i = static_cast<size_t>(size > 0 ? size : 0); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#');
    std::string text;
    // Reads up to the first NUL, so the text is right only if the collector terminated the buffer.
    // At size 0 there is no room for a NUL and the text stays empty.
    if (withBuffer && size > 0) text.assign(buffer.c_str());
    return {status, collector.Complete(), text, collector.Count()};
}

TEST(SerialByteCollector, Replies)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* terminator;
        int32_t size;
        StatusCode status;
        bool complete;
        std::string text;
    };
    // "OK\r\n" needs four bytes and a NUL: size 5 holds it, while size 4 fails on the '\n' and
    // keeps "OK\r". In "aaab" the third 'a' breaks the match of "aab", yet the last two still
    // count as its start. The NUL case gives its length, 7, because the literal would otherwise
    // end at its first NUL.
    const Case cases[] = {
        {"plain reply", "OK\r\n", "\r\n", 64, kStatusOk, true, "OK\r\n"},
        {"bytes after the terminator are left", "OK\r\nMORE", "\r\n", 64, kStatusOk, true, "OK\r\n"},
        {"a breaking byte starts a new match", "OK\r\r\n", "\r\n", 64, kStatusOk, true, "OK\r\r\n"},
        {"overlapping terminator", "aaab", "aab", 64, kStatusOk, true, "aaab"},
        {"no terminator yet", "OK\r", "\r\n", 64, kStatusOk, false, "OK\r"},
        {"NUL bytes are skipped", std::string("O\0K\0\r\0\n", 7), "\r\n", 64, kStatusOk, true, "OK\r\n"},
        {"text and NUL exactly fill the buffer", "OK\r\n", "\r\n", 5, kStatusOk, true, "OK\r\n"},
        {"one byte short", "OK\r\n", "\r\n", 4, kStatusSerialUnexpectedData, false, "OK\r"},
        {"overlong reply", "ABCD\r\n", "\r\n", 3, kStatusSerialUnexpectedData, false, "AB"},
        {"size 1 holds only the NUL", "A", "\r", 1, kStatusSerialUnexpectedData, false, ""},
        {"size 0", "A", "\r", 0, kStatusSerialUnexpectedData, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Collect(c.bytes, c.terminator, c.size);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.complete, c.complete);
        EXPECT_EQ(outcome.text, c.text);
    }
}

// With size 4, "AB\r" fits as three bytes plus the place of the NUL, though nothing is stored; the
// count includes the terminator.
TEST(SerialByteCollector, WithoutABufferBytesStillCountAgainstTheSize)
{
    EXPECT_EQ(Collect("ABCDEFGH", "\r", 4, false).status, kStatusSerialUnexpectedData);
    const Outcome fits = Collect("AB\r", "\r", 4, false);
    EXPECT_EQ(fits.status, kStatusOk);
    EXPECT_TRUE(fits.complete);
    EXPECT_EQ(fits.count, 3);
}

} // namespace
