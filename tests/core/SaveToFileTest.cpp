#include "MemoryStream.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Save(const Bytes& bytes, const std::string& path)
{
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.SaveToFile(path);
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the action in a child process and gives its exit code, or -signal.
int InChild(const std::function<int()>& action)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(action());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(SaveToFile, NewFileHoldsContentWithCreationMode)
{
    TempFolder folder;
    const Bytes content = Pattern(4099);
    const mode_t umask = ::umask(022);

    Save(content, folder / "new.bin");

    ::umask(umask);
    EXPECT_EQ(ReadBytes(folder / "new.bin"), content);
    EXPECT_EQ(ModeOf(folder / "new.bin") & 07777, 0644u);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"new.bin"});
}

TEST(SaveToFile, LongerExistingFileIsReplacedWholeAndKeepsItsMode)
{
    TempFolder folder;
    WriteBytes(folder / "old.bin", Pattern(10'000));
    ::chmod((folder / "old.bin").c_str(), 0640);

    Save({1, 2, 3}, folder / "old.bin");

    EXPECT_EQ(ReadBytes(folder / "old.bin"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ModeOf(folder / "old.bin") & 07777, 0640u);
}

TEST(SaveToFile, EmptyBufferTruncatesExistingFile)
{
    TempFolder folder;
    WriteBytes(folder / "old.bin", Pattern(10));
    Save({}, folder / "old.bin");
    EXPECT_TRUE(ReadBytes(folder / "old.bin").empty());
}

TEST(SaveToFile, LinkIsFollowedAndStaysALink)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    WriteBytes(folder / "real/target.bin", Pattern(50));
    fs::create_symlink("real/target.bin", folder / "link.bin");

    Save({7, 7}, folder / "link.bin");

    EXPECT_TRUE(fs::is_symlink(folder / "link.bin"));
    EXPECT_EQ(ReadBytes(folder / "real/target.bin"), (Bytes{7, 7}));
    EXPECT_EQ(Names(folder / "real"), std::vector<std::string>{"target.bin"});
}

struct CreateFailure {
    const char* name;
    const char* destination;
    const char* systemText;
};

void PrintTo(const CreateFailure& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveToFileCreateFailure : public testing::TestWithParam<CreateFailure> {};

TEST_P(SaveToFileCreateFailure, NamesTheDestination)
{
    TempFolder folder;
    fs::create_directory(folder / "sub");
    const std::string destination = folder / GetParam().destination;

    EXPECT_THROW(Save({1, 2}, destination), EFCreateError);
    EXPECT_EQ(ErrorMessage([&] { Save({1, 2}, destination); }),
              "Cannot create file \"" + destination + "\". " + GetParam().systemText);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"sub"});
}

INSTANTIATE_TEST_SUITE_P(Destinations, SaveToFileCreateFailure,
    testing::Values(CreateFailure{"Folder", "sub", "Is a directory"},
                    CreateFailure{"MissingFolder", "missing/out.bin", "No such file or directory"}),
    [](const testing::TestParamInfo<CreateFailure>& info) { return info.param.name; });

TEST(SaveToFile, DeviceIsWrittenNotReplaced)
{
    Save(Pattern(1000), "/dev/null");
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
}

TEST(SaveToFile, FullDeviceIsWriteError)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(ErrorMessage([] { Save(Pattern(1000), "/dev/full"); }), "Stream write error");
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
}

// A write that fails halfway (here the file size limit, EFBIG) must leave the
// file it was to replace exactly as it was, and no temporary file behind.
TEST(SaveToFile, FailedWriteLeavesExistingFileWhole)
{
    TempFolder folder;
    const Bytes original = Pattern(8192);
    WriteBytes(folder / "keep.bin", original);

    const int result = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = ErrorMessage([&] { Save(Pattern(1 << 20), folder / "keep.bin"); });
        return message == "Stream write error" ? 0 : 1;
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(folder / "keep.bin"), original);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"keep.bin"});
}

// A folder that takes no new files still lets its writable files be written.
TEST(SaveToFile, ClosedFolderWritesWritableFileDirectly)
{
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    fs::create_directory(folder / "closed");
    WriteBytes(folder / "closed/open.bin", Pattern(100));
    WriteBytes(folder / "closed/locked.bin", Pattern(100));
    ::chmod((folder / "closed/open.bin").c_str(), 0666);
    ::chmod((folder / "closed/locked.bin").c_str(), 0444);
    ::chmod((folder / "closed").c_str(), 0555);

    std::string lockedMessage;
    const int result = InChild([&] {
        // Root may create files anywhere; an ordinary user may not.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 2;
        Save({4, 3, 2, 1}, folder / "closed/open.bin");
        const std::string message = ErrorMessage([&] { Save({1}, folder / "closed/locked.bin"); });
        return message == "Cannot create file \"" + (folder / "closed/locked.bin") + "\". Permission denied" ? 0 : 1;
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(folder / "closed/open.bin"), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(ReadBytes(folder / "closed/locked.bin"), Pattern(100));
    ::chmod((folder / "closed").c_str(), 0755);
}

}
