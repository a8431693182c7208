// Saves on the file systems where ROM images live and fail otherwise than on
// a disk of the system's: FAT and exFAT media, which keep no modes or owners;
// a folder that takes new names but lets none go; a file system that fills up.
// Each is made by the test, on a loop device or in memory.
#include "ConversionTestSupport.h"
#include "ConvertFile.h"
#include "FileReplacement.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CannotSetUp = 77;

// The check's code, run in a child on the file system made; CannotSetUp with why filled where it cannot be made.
int OnFileSystem(const TempFolder& folder, const std::vector<std::string>& make, const std::vector<std::string>& mountCommand,
                 const std::string& kernelType, const std::function<int(const std::string& mountPoint)>& check, std::string& why)
{
    const int result = InChild([&] {
        const TestFileSystem fileSystem(folder.Path(), make, mountCommand, kernelType);
        if (!fileSystem.Failure().empty()) {
            std::ofstream(folder / "why") << fileSystem.Failure();
            return CannotSetUp;
        }
        return check(fileSystem.MountPoint());
    });
    std::ifstream reason(folder / "why");
    why.assign(std::istreambuf_iterator<char>(reason), std::istreambuf_iterator<char>());
    return result;
}

struct Medium {
    const char* name;
    std::vector<std::string> make;
    std::vector<std::string> mountCommand;
};

void PrintTo(const Medium& row, std::ostream* out)
{
    *out << row.name;
}

class SaveOnMedium : public testing::TestWithParam<Medium> {};

// The medium keeps no mode (fusefat says ENOSYS to any change of it): a
// conversion into a new name and one in place go through as cp's would.
// Codes: 1 the new name failed, 2 its content, 3 in place failed, 4 its
// content, 5 something else was left.
TEST_P(SaveOnMedium, TakesANewNameAndConvertsInPlace)
{
    TempFolder folder;
    const Bytes content = Pattern(3 * Chunk + 1);
    const auto check = [&](const std::string& medium) {
        const std::string source = medium + "/game.rom";
        const std::string result = medium + "/game-OUT.bin";
        WriteBytes(source, content);
        const std::string toNewName = ErrorMessage([&] { ConvertFile(source, result); });
        if (toNewName != "no error") {
            std::fprintf(stderr, "new name: %s\n", toNewName.c_str());
            return 1;
        }
        if (ReadBytes(result) != Swapped(content))
            return 2;
        const std::string inPlace = ErrorMessage([&] { ConvertFile(source, source); });
        if (inPlace != "no error") {
            std::fprintf(stderr, "in place: %s\n", inPlace.c_str());
            return 3;
        }
        if (ReadBytes(source) != Swapped(content))
            return 4;
        return Names(medium) == std::vector<std::string>{"game-OUT.bin", "game.rom"} ? 0 : 5;
    };
    std::string why;
    const int result = OnFileSystem(folder, GetParam().make, GetParam().mountCommand, {}, check, why);
    if (result == CannotSetUp)
        GTEST_SKIP() << why;
    EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(Media, SaveOnMedium,
    testing::Values(Medium{"FatThroughFuse", {"mkfs.vfat", "-F", "32"}, {"fusefat", "-o", "rw+"}},
                    Medium{"ExFatThroughFuse", {"mkfs.exfat"}, {"mount.exfat-fuse"}}),
    [](const testing::TestParamInfo<Medium>& info) { return info.param.name; });

struct ModeRefusal {
    const char* name;
    int errorNumber;
    // The mode of the file replaced, or 0 for a new destination.
    mode_t oldMode;
    bool saved;
};

void PrintTo(const ModeRefusal& row, std::ostream* out)
{
    *out << row.name;
}

class SaveWhereModesAreRefused : public testing::TestWithParam<ModeRefusal> {};

// The kernel's vfat refuses any mode but the one its mount shows (EPERM),
// keeping only whether a file may be written; with no unnamed files, as
// there, the new file is made private and its mode refused. That loses
// nothing while the file already shows the right to write the old one had,
// or a new one gets; a read-only file's mode would be lost, and is refused.
TEST_P(SaveWhereModesAreRefused, GoesOnOnlyWhereNothingIsLost)
{
    const ModeRefusal& row = GetParam();
    TempFolder folder;
    const std::string destination = folder / "out.bin";
    if (row.oldMode != 0) {
        WriteBytes(destination, Pattern(10));
        ::chmod(destination.c_str(), row.oldMode);
    }
    if (row.oldMode != 0 && (row.oldMode & S_IWUSR) == 0 && !IsRoot())
        GTEST_SKIP() << "needs root to replace a read-only file";

    const int result = InChild([&] {
        if (!RefuseUnnamedFiles(EOPNOTSUPP) || !RefuseModeChanges(row.errorNumber))
            return CannotSetUp;
        const std::string message = ErrorMessage([&] { Save({1, 2}, destination); });
        const std::string refused = "Cannot create file \"" + destination + "\". " + std::strerror(row.errorNumber);
        return message == (row.saved ? std::string("no error") : refused) ? 0 : 1;
    });

    if (result == CannotSetUp)
        GTEST_SKIP() << "cannot install a system call filter here";
    EXPECT_EQ(result, 0) << "another outcome than expected";
    EXPECT_EQ(ReadBytes(destination), row.saved ? (Bytes{1, 2}) : Pattern(10));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});
}

INSTANTIATE_TEST_SUITE_P(Refusals, SaveWhereModesAreRefused,
    testing::Values(ModeRefusal{"VfatNewName", EPERM, 0, true}, ModeRefusal{"VfatWritableFile", EPERM, 0644, true},
                    ModeRefusal{"VfatReadOnlyFile", EPERM, 0444, false},
                    ModeRefusal{"NotImplementedNewName", ENOSYS, 0, true},
                    ModeRefusal{"NotSupportedReadOnlyFile", EOPNOTSUPP, 0444, true}),
    [](const testing::TestParamInfo<ModeRefusal>& info) { return info.param.name; });

// In an append-only folder (chattr +a) a name can be added but none removed
// or renamed: over an existing file, the new file gets its hidden name and
// then can neither take the destination's nor lose its own. The failure says
// where it stays. On ext4 of the test's own.
TEST(SaveInAppendOnlyFolder, SaysWhereTheNewFileStays)
{
    TempFolder folder;
    const auto check = [&](const std::string& disk) {
        const std::string roms = disk + "/roms";
        if (::mkdir(roms.c_str(), 0755) != 0)
            return 1;
        WriteBytes(roms + "/out.bin", Pattern(10));
        const std::string chattr = FindProgram("chattr");
        if (chattr.empty() || std::system((chattr + " +a " + roms).c_str()) != 0)
            return CannotSetUp;
        const std::string message = ErrorMessage([&] { Save({1, 2}, roms + "/out.bin"); });
        const std::vector<std::string> names = Names(roms);
        const std::regex expected("Cannot create file \"" + roms + "/out.bin\"\\. Operation not permitted\\. The new file is left as \""
                                  + roms + "/(\\.pairvane-[A-Za-z0-9]{8})\", which could not be removed: Operation not permitted\\.");
        std::smatch left;
        const bool said = std::regex_match(message, left, expected);
        std::system((chattr + " -a " + roms).c_str());
        if (!said)
            return 2;
        if (ReadBytes(roms + "/out.bin") != Pattern(10))
            return 3;
        return names == std::vector<std::string>{left[1].str(), "out.bin"} ? 0 : 4;
    };
    std::string why;
    const int result = OnFileSystem(folder, {"mkfs.ext4", "-q"}, {}, "ext4", check, why);
    if (result == CannotSetUp)
        GTEST_SKIP() << (why.empty() ? "chattr cannot make the folder append-only here" : why);
    EXPECT_EQ(result, 0) << "1: no folder made, 2: another message, 3: the old file changed, 4: other names left";
}

// Whatever a full file system leaves the write, the old file stays whole, and
// the reason is the system's. On a tmpfs of the test's own.
TEST(SaveOnFullFileSystem, IsAWriteErrorThatSaysWhy)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to mount a tmpfs";
    TempFolder folder;
    const std::string small = folder / "small";
    ASSERT_EQ(::mkdir(small.c_str(), 0700), 0);
    const int result = InChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", small.c_str(), "tmpfs", 0, "size=256k") != 0)
            return CannotSetUp;
        WriteBytes(small + "/keep.bin", Pattern(1000));
        const std::string message = ErrorMessage([&] { Save(Pattern(1 << 20), small + "/keep.bin"); });
        if (message != "Stream write error: No space left on device")
            return 1;
        if (ReadBytes(small + "/keep.bin") != Pattern(1000))
            return 2;
        return Names(small) == std::vector<std::string>{"keep.bin"} ? 0 : 3;
    });
    if (result == CannotSetUp)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    EXPECT_EQ(result, 0) << "1: another message, 2: the old file changed, 3: something was left";
}

}
