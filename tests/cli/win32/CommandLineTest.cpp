/*
 * Runs ParseCommandLine over rows of arguments that hold "/?" and checks each result: where the
 * row expects Mode::Done, exit status 0 and the usage line on standard output; otherwise nothing
 * printed, and the row's sources and output.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "/?" asks for the help wherever --help would, and is a name wherever --help would be one.
struct SlashHelpCase {
    const char* name;
    std::vector<std::string> arguments;
    // Rows expecting Mode::Done leave sources and output unchecked.
    TCommandLine::Mode mode;
    std::vector<std::string> sources;
    std::string output;
};

void PrintTo(const SlashHelpCase& row, std::ostream* out)
{
    *out << row.name;
}

class SlashHelpTest : public testing::TestWithParam<SlashHelpCase> {};

TEST_P(SlashHelpTest, IsHelpWhereAnOptionWouldBe)
{
    // This element fills argv[0], so the row's own arguments start at index 1.
    std::vector<std::string> arguments{"pairvane.com"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // The pointers lead into the strings of arguments, which must outlive the parse; the trailing
    // nullptr is not counted in argc.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    testing::internal::CaptureStdout();
    const TCommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(line.mode, GetParam().mode);
    if (GetParam().mode == TCommandLine::Mode::Done) {
        EXPECT_EQ(line.exitStatus, 0);
        // Only the first line is compared: with no newline, find gives npos and substr keeps the
        // whole text.
        EXPECT_EQ(printed.substr(0, printed.find('\n')), "Usage: pairvane [FILE]");
    } else {
        EXPECT_EQ(printed, "");
        EXPECT_EQ(line.sources, GetParam().sources);
        EXPECT_EQ(line.output, GetParam().output);
    }
}

// Each row's name becomes its test name, as in
// Arguments/SlashHelpTest.IsHelpWhereAnOptionWouldBe/Alone.
INSTANTIATE_TEST_SUITE_P(Arguments, SlashHelpTest,
    testing::Values(SlashHelpCase{"Alone", {"/?"}, TCommandLine::Mode::Done, {}, ""},
                    SlashHelpCase{"WithConvert", {"--convert", "/?"}, TCommandLine::Mode::Done, {}, ""},
                    SlashHelpCase{"AfterAFile", {"game.rom", "/?"}, TCommandLine::Mode::Done, {}, ""},
                    SlashHelpCase{"AfterEndOfOptions", {"-c", "--", "/?"}, TCommandLine::Mode::Convert, {"/?"}, ""},
                    SlashHelpCase{"AsOutputsValue", {"-c", "-o", "/?", "game.rom"}, TCommandLine::Mode::Convert, {"game.rom"}, "/?"},
                    // Operands taken in their places keep their order, options among them as well.
                    SlashHelpCase{"OperandsInOrder", {"-c", "b.rom", "-v", "a.rom", "--", "-o"}, TCommandLine::Mode::Convert,
                                  {"b.rom", "a.rom", "-o"}, ""}),
    [](const testing::TestParamInfo<SlashHelpCase>& info) { return std::string(info.param.name); });

}
