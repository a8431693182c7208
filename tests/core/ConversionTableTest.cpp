/*
 * Runs SwapPairs and ConvertFile over files in a temporary folder and compares each result with
 * Swapped. It covers lengths around the chunk size, fixed small inputs, in-place conversion twice,
 * and a pump that throws, after which the old destination and the folder's names must be
 * unchanged.
 */
#include "ConversionTestSupport.h"
#include "ConvertFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The conversion through real files on every system: what the destination
// holds, how often the pump is called, and that nothing is left beside it.
namespace {

// The parameter is the source length in bytes.
class ConvertFileTest : public testing::TestWithParam<std::size_t> {};

// Through real files, as Go drives it, over an older and longer destination.
TEST_P(ConvertFileTest, MatchesPlainSwapAndPumpsBetweenChunks)
{
    TempFolder folder;
    const Bytes source = Pattern(GetParam());
    WriteBytes(folder / "in.rom", source);
    // The old destination is 100 bytes longer than the source, so a result not cut to its own
    // length would keep a stale tail.
    WriteBytes(folder / "out.bin", Pattern(GetParam() + 100));
    TestPump pump;

    TSourceFile in(folder / "in.rom");
    TFileReplacement out(folder / "out.bin");
    SwapPairs(in, out, pump, TConversionBuffer());
    out.Commit();

    EXPECT_EQ(ReadBytes(folder / "out.bin"), Swapped(source));
    // Worked counts: 0 and Chunk - 1 bytes expect 1 call, Chunk expects 2, and 3 * Chunk + 1
    // expects 4.
    EXPECT_EQ(pump.calls, static_cast<int>(GetParam() / Chunk + 1)) << "once after every chunk read";
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"in.rom", "out.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ConvertFileTest,
    testing::Values(0, 1, 2, 3, 6, Chunk - 1, Chunk, Chunk + 1, 3 * Chunk + 1),
    [](const testing::TestParamInfo<std::size_t>& info) { return std::to_string(info.param); });

TEST(ConvertFile, SmallSourcesAsDefined)
{
    TempFolder folder;
    const std::pair<Bytes, Bytes> cases[] = {
        {{0x41, 0x42}, {0x42, 0x41}},
        {{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}},
        {{1, 2, 3}, {2, 1, 3}},
        {{0x41}, {0x41}},
    };
    for (const auto& [source, expected] : cases) {
        WriteBytes(folder / "in", source);
        ConvertFile(folder / "in", folder / "out");
        EXPECT_EQ(ReadBytes(folder / "out"), expected);
    }
}

TEST(ConvertFile, InPlaceTwiceGivesBackTheSource)
{
    TempFolder folder;
    // Swapping twice must give the original back, so the second run also checks that the first
    // wrote nothing else.
    const Bytes original = Pattern((1 << 20) + 2);
    WriteBytes(folder / "rom", original);

    ConvertFile(folder / "rom", folder / "rom");
    EXPECT_EQ(ReadBytes(folder / "rom"), Swapped(original));
    ConvertFile(folder / "rom", folder / "rom");
    EXPECT_EQ(ReadBytes(folder / "rom"), original);
}

TEST(ConvertFile, FailingPumpLeavesOldDestinationWhole)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(3 * Chunk));
    const Bytes old = Pattern(10);
    WriteBytes(folder / "out", old);
    // The pump throws on its second call, part way through the 3 * Chunk bytes.
    TestPump pump([&] {
        if (pump.calls == 2)
            throw std::runtime_error("stop");
    });

    EXPECT_THROW(ConvertFile(folder / "in", folder / "out", pump), std::runtime_error);
    // Exactly two calls: the throw ends the conversion at once, without a further pump call.
    EXPECT_EQ(pump.calls, 2);
    EXPECT_EQ(ReadBytes(folder / "out"), old);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"in", "out"}));
}

}
