// The hexadecimal text decoder and the filter base: pairs of digits to bytes,
// skipped white space, the end marker, invalid bytes and refused seeks.
#include "imageio/FilterStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Decoder {
    std::string text;
    TMemoryFile source;
    ASCIIHexDecode filter;

    Decoder(std::string t, int32_t bufferSize)
        : text(std::move(t)), source(text.data(), uint32_t(text.size())), filter(&source, bufferSize)
    {
        source.SetBuffer(nullptr, 16);
        source.Open(1);
    }
};

// Reads everything the filter delivers in pieces of `piece` bytes; the last
// status is reported.
std::string ReadAll(ASCIIHexDecode& filter, uint32_t piece, StatusCode* outStatus)
{
    std::string out;
    std::string chunk(piece, '\0');
    StatusCode status = kStatusOk;
    for (int guard = 0; guard < 1000; ++guard) {
        uint32_t got = 0;
        status = filter.Read(piece, &got, chunk.data());
        out.append(chunk.data(), got);
        if (status != kStatusOk || got < piece) break;
    }
    *outStatus = status;
    return out;
}

}  // namespace

TEST(ASCIIHexDecode, DecodesPairsUntilTheEndMarker)
{
    const struct {
        const char* text;
        std::string expected;
        StatusCode status;
    } cases[] = {
        {"48 65 6C\r\n6C 6F>ignored", "Hello", kStatusOk},
        {"414>", "A", kStatusOk},                   // a lone digit before the end is dropped
        {"\t4a4B\n4c>", "JKL", kStatusOk},          // both letter cases, tabs and line feeds
        {"4142", "AB", kStatusOk},                  // the source's end ends the data too
        {"4x", "", kStatusDecodeError},             // an invalid byte
        {"41\f42>", "A", kStatusDecodeError},       // form feed is not white space here
    };
    for (const auto& c : cases) {
        for (int32_t bufferSize : {0, 3, 1024, 5000, -4}) {
            SCOPED_TRACE(std::string(c.text) + " buffer " + std::to_string(bufferSize));
            Decoder d(c.text, bufferSize);
            StatusCode status = kStatusOk;
            const std::string out = ReadAll(d.filter, 2, &status);
            EXPECT_EQ(out, c.expected);
            // A buffered stream fills its buffer without passing the
            // decoder's status on; unbuffered reads report it.
            if (bufferSize <= 0) {
                EXPECT_EQ(status, c.status);
            }
        }
    }
}

TEST(ASCIIHexDecode, NulInTheTextIsInvalid)
{
    Decoder d(std::string("41\0" "42>", 6), 0);
    StatusCode status = kStatusOk;
    EXPECT_EQ(ReadAll(d.filter, 4, &status), "A");
    EXPECT_EQ(status, kStatusDecodeError);
}

TEST(ASCIIHexDecode, AfterTheEndNothingMoreComes)
{
    Decoder d("4142>4344", 0);
    char bytes[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(d.filter.Read(8, &got, bytes), kStatusOk);
    EXPECT_EQ(std::string(bytes, got), "AB");
    EXPECT_TRUE(d.filter.EndSeen());
    d.filter.Read(8, &got, bytes);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(d.filter.EndOfData());
}

TEST(GenericFilter, SeeksOutsideTheBufferedBytesAreRefused)
{
    Decoder d("41424344454647>", 4);
    char bytes[2];
    uint32_t got = 0;
    ASSERT_EQ(d.filter.Read(2, &got, bytes), kStatusOk);
    EXPECT_EQ(d.filter.Seek(100, kSeekFromStart), kStatusNotDefined);
    EXPECT_EQ(d.filter.RawLength(&got), kStatusNotDefined);
    EXPECT_EQ(d.filter.Close(), kStatusOk);
}
