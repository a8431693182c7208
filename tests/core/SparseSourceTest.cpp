// A source with holes: its data swapped, its holes left holes, the bytes read
// back the same as a plain swap of the whole file.
#include "ConversionTestSupport.h"
#include "ConvertFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t KiB = 1024;

struct Run {
    std::int64_t at;
    std::int64_t size;
};

struct SparseLayout {
    const char* name;
    std::int64_t length;
    std::vector<Run> data;
};

void PrintTo(const SparseLayout& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

// The runs hold a pattern, with no zero byte, so that a run read as a hole shows.
Bytes MakeSparse(const std::string& path, const SparseLayout& layout)
{
    Bytes whole(static_cast<std::size_t>(layout.length), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    for (const Run& run : layout.data) {
        Bytes bytes(static_cast<std::size_t>(run.size));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(1 + (static_cast<std::size_t>(run.at) + i) % 251);
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), run.at), static_cast<ssize_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), whole.begin() + run.at);
    }
    EXPECT_EQ(::ftruncate(fd, layout.length), 0);
    ::close(fd);
    return whole;
}

std::int64_t Allocated(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return std::int64_t{info.st_blocks} * 512;
}

class SparseSource : public testing::TestWithParam<SparseLayout> {};

TEST_P(SparseSource, HolesStayHolesAndBytesAreSwapped)
{
    TempFolder folder;
    const Bytes source = MakeSparse(folder / "in", GetParam());
    if (Allocated(folder / "in") >= GetParam().length)
        GTEST_SKIP() << "the test's file system keeps no holes";
    WriteBytes(folder / "out", Pattern(100));

    ConvertFile(folder / "in", folder / "out");

    EXPECT_EQ(ReadBytes(folder / "out"), Swapped(source));
    // What the data takes, a block or two more at each run's ends, but nothing of the holes.
    EXPECT_LE(Allocated(folder / "out"), Allocated(folder / "in") + 64 * KiB * static_cast<std::int64_t>(GetParam().data.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SparseSource,
    testing::Values(SparseLayout{"ThreeRuns", 8 * 1024 * KiB, {{0, 64 * KiB}, {3 * 1024 * KiB, 64 * KiB}, {6 * 1024 * KiB + 4 * KiB, 64 * KiB}}},
                    SparseLayout{"HoleFirst", 4 * 1024 * KiB, {{2 * 1024 * KiB, 300 * KiB}}},
                    SparseLayout{"HoleLastOddLength", 4 * 1024 * KiB + 1, {{0, 4 * KiB}}},
                    SparseLayout{"DataLastOddLength", 4 * 1024 * KiB + 3, {{4 * 1024 * KiB - 5, 8}}},
                    SparseLayout{"OddRunsInsideBlocks", 4 * 1024 * KiB, {{4 * KiB - 1, 3}, {2 * 1024 * KiB + 4095, 1}, {3 * 1024 * KiB + 1, 2 * KiB}}},
                    SparseLayout{"AllHole", 4 * 1024 * KiB + 1, {}}),
    [](const testing::TestParamInfo<SparseLayout>& info) { return info.param.name; });

}
