/*
 * Checks the name BuildDestName suggests for each path: the file name from its first dot on gives
 * way to "-OUT.bin", dots in folder names stay, and a name starting with a dot or a path ending in
 * a slash leaves an empty stem.
 */
#include "BuildDestName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* source;
    const char* destination;
};

// The source is printed in quotes, so the empty row and the row with a leading space can be told
// apart in failure output.
void PrintTo(const NameCase& row, std::ostream* out)
{
    *out << '"' << row.source << '"';
}

class BuildDestNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(BuildDestNameTest, SuggestsNameBesideSource)
{
    EXPECT_EQ(BuildDestName(GetParam().source), GetParam().destination);
}

INSTANTIATE_TEST_SUITE_P(Paths, BuildDestNameTest,
    testing::Values(
        NameCase{"/roms/game.rom", "/roms/game-OUT.bin"},
        NameCase{"/roms/game.tar.gz", "/roms/game-OUT.bin"},
        NameCase{"/my.roms/game.rom", "/my.roms/game-OUT.bin"},
        NameCase{"/my.roms/game", "/my.roms/game-OUT.bin"},
        NameCase{"/home/ann.lee/.local/roms/game.ROM", "/home/ann.lee/.local/roms/game-OUT.bin"},
        NameCase{"/roms/game.", "/roms/game-OUT.bin"},
        NameCase{"/roms/.hidden", "/roms/-OUT.bin"},
        NameCase{"/roms/game-OUT.bin", "/roms/game-OUT-OUT.bin"},
        NameCase{"game.rom", "game-OUT.bin"},
        NameCase{"a.b/c.d/", "a.b/c.d/-OUT.bin"},
        NameCase{" game .rom", " game -OUT.bin"},
        NameCase{"", ""}));

}
