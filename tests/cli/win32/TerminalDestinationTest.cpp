#include "ConversionTestSupport.h"
#include "TerminalConversion.h"
#include "TestFiles.h"
#include "TestPipeReader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A pipe's server may take one reader: the terminal's check of its sources
// and destinations must not be that reader, so that the conversion's own
// connection, the first, brings every byte. Each spelling Windows takes.
struct PipeSpelling {
    const char* name;
    std::string (*spell)(const std::string& pipe);
};

void PrintTo(const PipeSpelling& row, std::ostream* out)
{
    *out << row.name;
}

class TerminalPipeTest : public testing::TestWithParam<PipeSpelling> {};

TEST_P(TerminalPipeTest, FirstConnectionGetsEveryByte)
{
    TempFolder folder;
    const Bytes source = Pattern(3 * Chunk + 1);
    WriteBytes(folder / "game.rom", source);
    TestPipeReader pipe;
    TCommandLine line;
    line.mode = TCommandLine::Mode::Convert;
    line.sources = {folder / "game.rom"};
    line.output = GetParam().spell(pipe.Name());

    const int status = ConvertFromTerminal(line);
    pipe.Finish();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(pipe.count, std::ssize(source));
    EXPECT_EQ(pipe.head, Swapped(source));
}

INSTANTIATE_TEST_SUITE_P(Spellings, TerminalPipeTest,
    testing::Values(PipeSpelling{"Backslashes", [](const std::string& pipe) { return pipe; }},
                    PipeSpelling{"Slashes", [](const std::string& pipe) {
                        std::string slashed = pipe;
                        std::replace(slashed.begin(), slashed.end(), '\\', '/');
                        return slashed;
                    }}),
    [](const testing::TestParamInfo<PipeSpelling>& info) { return std::string(info.param.name); });

}
