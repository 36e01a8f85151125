// Byte order: host detection and swapping of 16- and 32-bit values.
#include "foundation/Streams/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteOrder, SwapsWhenAskedAndReadsBigEndianData)
{
    EXPECT_EQ(SwapShortIf(0x1234, true), 0x3412);
    EXPECT_EQ(SwapShortIf(0x1234, false), 0x1234);
    EXPECT_EQ(SwapLongIf(0x12345678u, true), 0x78563412u);
    EXPECT_EQ(SwapLongIf(0x12345678u, false), 0x12345678u);

    // A big-endian value read as the host sees it, then brought to host order.
    const unsigned char bigEndian[6] = {0x00, 0x61, 0x63, 0x73, 0x70, 0x01};
    uint32_t tag;
    std::memcpy(&tag, bigEndian + 1, 4);
    EXPECT_EQ(SwapLongIf(tag, HostIsLittleEndian()), 0x61637370u);
    uint16_t word;
    std::memcpy(&word, bigEndian, 2);
    EXPECT_EQ(SwapShortIf(word, HostIsLittleEndian()), 0x0061);

    unsigned char bytes[7] = {0, 1, 2, 3, 4, 5, 6};
    SwapLongInPlace(bytes + 1); // unaligned
    SwapShortInPlace(bytes + 5);
    const unsigned char expected[7] = {0, 4, 3, 2, 1, 6, 5};
    EXPECT_EQ(std::memcmp(bytes, expected, 7), 0);
    uint16_t probe = 1;
    EXPECT_EQ(HostIsLittleEndian(), *reinterpret_cast<unsigned char*>(&probe) == 1);
}
