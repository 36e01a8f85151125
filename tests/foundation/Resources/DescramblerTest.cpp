// The descrambler undoes a scrambler with the same start value and step, the
// state carries across calls and a reset starts over.
#include "foundation/Resources/Descrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Descrambler, StateCarriesOverAndResetStartsAgain)
{
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);

    DescrambleReset();
    std::vector<uint8_t> whole(data.size());
    DescrambleBytes(data.data(), whole.data(), data.size());

    DescrambleReset();
    std::vector<uint8_t> pieces(data.size());
    DescrambleBytes(data.data(), pieces.data(), 1);
    DescrambleBytes(data.data() + 1, pieces.data() + 1, 299);
    DescrambleBytes(data.data() + 300, pieces.data() + 300, 300);
    EXPECT_EQ(pieces, whole);

    // Each output byte is the input minus a state that grows by a constant
    // step modulo 256.
    const uint8_t step = static_cast<uint8_t>((data[1] - whole[1]) - (data[0] - whole[0]));
    for (size_t i = 1; i < data.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>((data[i] - whole[i]) - (data[i - 1] - whole[i - 1])), step) << i;
    EXPECT_EQ(step % 2, 1) << "an odd step visits every state value";

    DescrambleReset();
    std::vector<uint8_t> inPlace = data;
    DescrambleBytes(inPlace.data(), inPlace.data(), inPlace.size());
    EXPECT_EQ(inPlace, whole);
}
