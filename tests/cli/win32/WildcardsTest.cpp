/*
 * Checks ExpandWildcards against a real folder made afresh for each row. The row's arguments and
 * expected names both get the folder's path and a backslash in front. The whole expanded list is
 * compared, order included, so a pattern must give way to its matches in its own place.
 */
#include "win32/Arguments.h"
#include "TestFiles.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Wildcards in a folder of a.rom, ab.rom, B.rom, c.bin, an accented .rom and a folder sub.rom.
struct WildcardCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> expanded;
};

class WildcardTest : public testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, ExpandsAsWindowsProgramsDo)
{
    TempFolder folder;
    // Two bytes each; only the names are compared.
    for (const char* name : {"B.rom", "a.rom", "ab.rom", "c.bin", "\xc3\xa9.rom"})
        WriteBytes(folder / name, Pattern(2));
    ::CreateDirectoryW(LongForm(folder / "sub.rom").c_str(), nullptr);
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
    // A backslash joins the folder and each name, the same separator the expected results carry.
    const std::string prefix = folder.Path() + "\\";
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(prefix + argument);
    for (const std::string& name : GetParam().expanded)
        expected.push_back(prefix + name);

    EXPECT_EQ(ExpandWildcards(arguments), expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, WildcardTest,
    // In the order dir lists them: letters without their case, others by the system's table.
    testing::Values(WildcardCase{"Star", {"*.rom"}, {"a.rom", "ab.rom", "B.rom", "sub.rom", "\xc3\xa9.rom"}},
                    WildcardCase{"Question", {"?.rom", "?.bin"}, {"a.rom", "B.rom", "\xc3\xa9.rom", "c.bin"}},
                    WildcardCase{"NoMatchStaysAsItIs", {"*.v64"}, {"*.v64"}},
                    WildcardCase{"PlainNamesStay", {"a.rom", "missing.rom"}, {"a.rom", "missing.rom"}},
                    WildcardCase{"InOrderOfArguments", {"c.*", "a.*"}, {"c.bin", "a.rom"}},
                    WildcardCase{"OnlyInTheLastPart", {"s*\\x"}, {"s*\\x"}}),
    [](const testing::TestParamInfo<WildcardCase>& info) { return std::string(info.param.name); });

}
