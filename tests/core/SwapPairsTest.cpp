/*
 * Tests SwapPairs, which reads a memory stream and writes its bytes, pairwise exchanged, into
 * another, calling a callback as it goes. Cases run through files on disk and compare the result
 * with the plain definition. Each callback records the destination's size at its call, which shows
 * when the call was made. A counting callback checks that idle calls skipped in bulk leave the
 * busy ones in place, and a throwing callback must stop the run.
 */
#include "MemoryStream.h"
#include "SwapPairs.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct SwapCase {
    const char* name;
    Bytes source;
    Bytes destination;
};

// Gives gtest the row's name to print instead of its raw bytes.
void PrintTo(const SwapCase& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SwapPairsTest : public testing::TestWithParam<SwapCase> {};

// Through real files, as the window drives it: load, swap, save.
TEST_P(SwapPairsTest, ConvertsFile)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", GetParam().source);
    // The output file already holds 64 other bytes, so the save must replace them; for the empty
    // case the result must be empty.
    WriteBytes(folder / "out.bin", Pattern(64));

    TMemoryStream source;
    source.LoadFromFile(folder / "in.rom");
    TMemoryStream destination;
    std::vector<std::int64_t> writtenAtEachCall;
    SwapPairs(source, destination, [&] { writtenAtEachCall.push_back(destination.Size()); });
    destination.SaveToFile(folder / "out.bin");

    EXPECT_EQ(ReadBytes(folder / "out.bin"), GetParam().destination);
    std::vector<std::int64_t> expectedCalls;
    // One call is expected per started pair, at the size written so far; a lone last byte counts
    // too, so 3 source bytes give calls at 0 and 2.
    for (std::int64_t pair = 0; pair < static_cast<std::int64_t>(GetParam().source.size()); pair += 2)
        expectedCalls.push_back(pair);
    EXPECT_EQ(writtenAtEachCall, expectedCalls) << "one call before each pair, and only then";
}

// Does something on every nth call only, and says so: the conversion may let
// the idle calls go by in bulk, but must make every busy one before its pair.
class EveryNthCall {
public:
    EveryNthCall(const TMemoryStream& destination, std::int64_t period)
        : destination_(destination), period_(period), countdown_(period)
    {
    }
    void operator()()
    {
        // The countdown starts at the period, so with period 3 the third, sixth and later calls
        // are busy and record the size written.
        if (--countdown_ == 0) {
            writtenAtBusyCalls.push_back(destination_.Size());
            countdown_ = period_;
        }
    }
    // Calls that may pass before the next busy one; skipping more takes the countdown past zero,
    // where the == 0 test never fires.
    std::int64_t IdleCalls() const { return countdown_ - 1; }
    void SkipIdleCalls(std::int64_t calls) { countdown_ -= calls; }

    std::vector<std::int64_t> writtenAtBusyCalls;

private:
    const TMemoryStream& destination_;
    std::int64_t period_;
    std::int64_t countdown_;
};

TEST_P(SwapPairsTest, BulkRunsGiveTheSameBytesAndBusyCalls)
{
    TempFolder folder;
    WriteBytes(folder / "in", GetParam().source);
    // Short runs, and runs longer than any buffer the conversion might use.
    for (const std::int64_t period : {3, 50'000}) {
        TMemoryStream source;
        source.LoadFromFile(folder / "in");
        TMemoryStream destination;
        EveryNthCall pump(destination, period);

        SwapPairs(source, destination, pump);

        destination.SaveToFile(folder / "out");
        EXPECT_EQ(ReadBytes(folder / "out"), GetParam().destination) << "every " << period;
        std::vector<std::int64_t> expectedCalls;
        // (size + 1) / 2 counts pairs including a lone byte, and the busy call before pair p sees
        // 2 * p bytes written; period 3 over 6 bytes gives one busy call, at 4.
        for (std::int64_t pair = period - 1; pair < static_cast<std::int64_t>(GetParam().source.size() + 1) / 2; pair += period)
            expectedCalls.push_back(2 * pair);
        EXPECT_EQ(pump.writtenAtBusyCalls, expectedCalls) << "every " << period;
    }
}

// The two bytes of every pair exchanged, a lone last byte kept: the plain definition.
Bytes Swapped(Bytes bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Sources, SwapPairsTest,
    testing::Values(SwapCase{"Empty", {}, {}},
                    SwapCase{"OneByte", {0x41}, {0x41}},
                    SwapCase{"OnePair", {0x41, 0x42}, {0x42, 0x41}},
                    SwapCase{"OddLengthKeepsLastByte", {1, 2, 3}, {2, 1, 3}},
                    SwapCase{"ThreePairs", {1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}},
                    SwapCase{"EqualBytes", {0, 0, 0xFF, 0xFF}, {0, 0, 0xFF, 0xFF}},
                    SwapCase{"ManyChunksOdd", Pattern(300'001), Swapped(Pattern(300'001))}),
    [](const testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

void ConvertInPlace(const std::string& path)
{
    TMemoryStream source;
    source.LoadFromFile(path);
    TMemoryStream destination;
    // The source is loaded whole before the save, so the save can write over the same path.
    SwapPairs(source, destination, [] {});
    destination.SaveToFile(path);
}

TEST(SwapPairs, InPlaceTwiceGivesBackTheSource)
{
    TempFolder folder;
    const Bytes original = Pattern(1 << 20);
    WriteBytes(folder / "rom", original);

    ConvertInPlace(folder / "rom");
    const Bytes once = ReadBytes(folder / "rom");
    ASSERT_EQ(once.size(), original.size());
    EXPECT_EQ(once[0], original[1]);
    // 1 << 20 is even, so the last two bytes are exchanged as well.
    EXPECT_EQ(once[original.size() - 1], original[original.size() - 2]);

    ConvertInPlace(folder / "rom");
    EXPECT_EQ(ReadBytes(folder / "rom"), original);
}

TEST(SwapPairs, FailingCallbackStopsTheRun)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(10));
    TMemoryStream source;
    source.LoadFromFile(folder / "in");

    TMemoryStream destination;
    int calls = 0;
    EXPECT_THROW(SwapPairs(source, destination,
                           [&] {
                               if (++calls == 3)
                                   throw std::runtime_error("stop");
                           }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
    // The third call throws before the third pair, so only two pairs, 4 bytes, were written.
    EXPECT_EQ(destination.Size(), 4);
}

}
