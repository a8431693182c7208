/*
 * Checks the program's UTF-8/UTF-16 conversion and its output-name builder as they behave on
 * Windows. Valid text is compared both ways against fixed values and against the system's
 * conversion, and malformed UTF-8 must become U+FFFD. BuildDestName must keep dotted folders
 * intact across backslash, UNC and mixed separators.
 */
#include "BuildDestName.h"
#include "WindowsTestSupport.h"
#include "win32/WideText.h"

#include <gtest/gtest.h>

namespace {

// The program's UTF-8 against the system's own conversion, both ways.
struct TextCase {
    const char* name;
    std::string utf8;
    std::wstring utf16;
};

class WideTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(WideTextTest, ConvertsBothWays)
{
    EXPECT_EQ(Utf16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(Utf8(GetParam().utf16), GetParam().utf8);
}

// The last argument names each case by its name field, for example
// Texts/WideTextTest.ConvertsBothWays/Japanese.
INSTANTIATE_TEST_SUITE_P(Texts, WideTextTest,
    testing::Values(TextCase{"Ascii", "game.rom", L"game.rom"},
                    TextCase{"Accented", "\xc3\xa9t\xc3\xa9", L"\u00e9t\u00e9"},
                    TextCase{"Japanese", "\xe6\x97\xa5\xe6\x9c\xac", L"\u65e5\u672c"},
                    TextCase{"BeyondTheBmp", "\xf0\x9f\x8e\xae", L"\U0001F3AE"},
                    // A name Windows allows but no UTF-8 spells, carried as WTF-8 does.
                    TextCase{"LoneSurrogate", "a\xed\xa0\x80" "b", std::wstring{L'a', wchar_t(0xD800), L'b'}},
                    TextCase{"Empty", "", L""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(WideText, AgreesWithTheSystem)
{
    // One string mixing two-, three- and four-byte sequences; the four-byte one becomes a
    // surrogate pair in UTF-16.
    const std::string text = "Z\xc3\xbcrich \xe6\x97\xa5 \xf0\x9f\x8e\xae";
    EXPECT_EQ(Utf16(text), TestWide(text));
    EXPECT_EQ(Utf8(TestWide(text)), text);
}

struct BadCase {
    const char* name;
    std::string bytes;
    std::wstring utf16;
};

class BadUtf8Test : public testing::TestWithParam<BadCase> {};

TEST_P(BadUtf8Test, BecomesReplacementCharacters)
{
    // Only one direction is checked, because the replacement loses the original bytes.
    EXPECT_EQ(Utf16(GetParam().bytes), GetParam().utf16);
}

// Each case fixes the number of U+FFFD produced: one for a cut sequence, but one per byte for an
// overlong form (C0 AF) or a value past U+10FFFF (F4 90 80 80).
INSTANTIATE_TEST_SUITE_P(Bytes, BadUtf8Test,
    testing::Values(BadCase{"LoneContinuation", "a\x80" "b", L"a\uFFFDb"},
                    BadCase{"Cut", "a\xc3", L"a\uFFFD"},
                    BadCase{"Overlong", "\xc0\xaf", L"\uFFFD\uFFFD"},
                    BadCase{"PastUnicode", "\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// On Windows a backslash separates folders too.
struct NameCase {
    const char* source;
    const char* destination;
};

// gtest prints this for a failing case instead of the struct's raw bytes; only the source path is
// shown.
void PrintTo(const NameCase& row, std::ostream* out)
{
    *out << '"' << row.source << '"';
}

class WindowsDestNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsDestNameTest, SuggestsNameBesideSource)
{
    EXPECT_EQ(BuildDestName(GetParam().source), GetParam().destination);
}

// Only the file name's extension is replaced, or added when there is none. Dots in folder names,
// and either separator, leave the folder part as it was.
INSTANTIATE_TEST_SUITE_P(Paths, WindowsDestNameTest,
    testing::Values(NameCase{"C:\\roms\\game.v64", "C:\\roms\\game-OUT.bin"},
                    NameCase{"C:\\my.roms\\game.v64", "C:\\my.roms\\game-OUT.bin"},
                    NameCase{"C:\\my.roms\\game", "C:\\my.roms\\game-OUT.bin"},
                    NameCase{"\\\\server\\roms.d\\game.rom", "\\\\server\\roms.d\\game-OUT.bin"},
                    NameCase{"my.roms/sub\\game.rom", "my.roms/sub\\game-OUT.bin"}));

}
