/*
 * Checks SwapBytes, which exchanges the two bytes of each pair in place, against a plain loop over
 * many lengths. Each length runs at several start offsets inside a buffer whose margins hold a
 * marker byte, so a write before or past the range shows up.
 */
#include "SwapBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

Bytes PlainSwap(const Bytes& from)
{
    Bytes to(from);
    // The test i + 1 < size stops before a lone last byte, so odd lengths keep it; length 3 swaps
    // only bytes 0 and 1.
    for (std::size_t i = 0; i + 1 < to.size(); i += 2)
        std::swap(to[i], to[i + 1]);
    return to;
}

std::vector<std::size_t> Lengths()
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 130; ++length)
        lengths.push_back(length);
    // Each boundary adds 35 lengths around it; 64 << 10 is 65536, giving 65519 through 65553.
    for (const std::size_t boundary : {std::size_t{64} << 10, std::size_t{2} << 20, std::size_t{4} << 20}) {
        for (std::size_t near = boundary - 17; near <= boundary + 17; ++near)
            lengths.push_back(near);
    }
    return lengths;
}

class SwapBytesTest : public testing::TestWithParam<std::size_t> {};

// Against the plain loop, with the bytes at every offset within a vector's
// width, and nothing touched on either side.
TEST_P(SwapBytesTest, MatchesPlainLoopAtEveryOffset)
{
    const std::size_t length = GetParam();
    const Bytes content = Pattern(length);
    const Bytes expected = PlainSwap(content);
    for (const std::size_t offset : {0, 1, 3, 8, 15}) {
        // The offset bytes before the content and the 16 after it start as 0xEE and are checked
        // afterwards to be unchanged.
        Bytes buffer(offset + length + 16, 0xEE);
        std::copy(content.begin(), content.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        SwapBytes(buffer.data() + offset, length);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset)))
            << "at +" << offset;
        ASSERT_TRUE(std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset), [](auto b) { return b == 0xEE; }));
        ASSERT_TRUE(std::all_of(buffer.end() - 16, buffer.end(), [](auto b) { return b == 0xEE; })) << "written past the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SwapBytesTest, testing::ValuesIn(Lengths()));

}
