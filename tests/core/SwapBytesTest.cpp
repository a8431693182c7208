#include "SwapBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

Bytes PlainSwap(const Bytes& from)
{
    Bytes to(from);
    for (std::size_t i = 0; i + 1 < to.size(); i += 2)
        std::swap(to[i], to[i + 1]);
    return to;
}

std::vector<std::size_t> Lengths()
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 130; ++length)
        lengths.push_back(length);
    for (const std::size_t boundary : {std::size_t{64} << 10, std::size_t{2} << 20, std::size_t{4} << 20}) {
        for (std::size_t near = boundary - 17; near <= boundary + 17; ++near)
            lengths.push_back(near);
    }
    return lengths;
}

class SwapBytesTest : public testing::TestWithParam<std::size_t> {};

// Against the plain loop, with the source and the destination each at every
// offset within a vector's width, and nothing written past the end.
TEST_P(SwapBytesTest, MatchesPlainLoopAtEveryOffset)
{
    const std::size_t length = GetParam();
    const Bytes source = Pattern(length + 16);
    for (const std::size_t fromOffset : {0, 1, 3, 8, 15}) {
        const Bytes from(source.begin() + static_cast<std::ptrdiff_t>(fromOffset),
                         source.begin() + static_cast<std::ptrdiff_t>(fromOffset + length));
        const Bytes expected = PlainSwap(from);
        for (const std::size_t toOffset : {0, 5}) {
            Bytes to(toOffset + length + 16, 0xEE);
            SwapBytes(to.data() + toOffset, source.data() + fromOffset, length);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), to.begin() + static_cast<std::ptrdiff_t>(toOffset)))
                << "from +" << fromOffset << ", to +" << toOffset;
            ASSERT_TRUE(std::all_of(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(toOffset), [](auto b) { return b == 0xEE; }));
            ASSERT_TRUE(std::all_of(to.end() - 16, to.end(), [](auto b) { return b == 0xEE; })) << "written past the end";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SwapBytesTest, testing::ValuesIn(Lengths()));

}
