#include "ConversionTestSupport.h"
#include "ConvertFile.h"
#include "FileEnds.h"
#include "FileReplacement.h"
#include "ImportHook.h"
#include "SourceFile.h"
#include "StreamErrors.h"
#include "TestFiles.h"
#include "TestPipeReader.h"
#include "WindowsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

namespace {

std::string OpenMessage(const std::string& path, const std::string& reason)
{
    return "Cannot open file \"" + FullPathOf(path) + "\". " + reason;
}

std::string CreateMessage(const std::string& path, DWORD code)
{
    return "Cannot create file \"" + FullPathOf(path) + "\". " + SystemMessage(code);
}

HANDLE Open(const std::string& path, DWORD access, DWORD share)
{
    return ::CreateFileW(LongForm(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(LongForm(path).c_str());
}

// Another program's open while a source is being read: readers may share it,
// nothing that could change it may.
struct ShareCase {
    const char* name;
    DWORD access;
    DWORD share;
    bool allowed;
};

class SourceSharingTest : public testing::TestWithParam<ShareCase> {};

TEST_P(SourceSharingTest, OnlyReadersShareAnOpenSource)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(4 * Chunk));
    TSourceFile source(folder / "in.rom");

    const HANDLE other = Open(folder / "in.rom", GetParam().access, GetParam().share);
    const DWORD error = ::GetLastError();
    if (other != INVALID_HANDLE_VALUE)
        ::CloseHandle(other);

    EXPECT_EQ(other != INVALID_HANDLE_VALUE, GetParam().allowed);
    if (!GetParam().allowed) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, SourceSharingTest,
    testing::Values(ShareCase{"Reader", GENERIC_READ, FILE_SHARE_READ, true},
                    ShareCase{"ReaderSharingAll", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
                    ShareCase{"ReaderSharingNothing", GENERIC_READ, 0, false},
                    ShareCase{"Writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
                    ShareCase{"Deleter", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// Read to its end, a source is let go, so that a conversion in place can replace it.
TEST(SourceFile, IsLetGoAtItsEnd)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(10));
    TSourceFile source(folder / "in.rom");
    Bytes buffer(64);
    ASSERT_EQ(source.Read(buffer.data(), buffer.size()), 10u);

    const HANDLE writer = Open(folder / "in.rom", GENERIC_WRITE, 0);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    ::CloseHandle(writer);
}

// What a source may not be, with the message that says so.
struct SourceCase {
    const char* name;
    // Makes the source in the folder and gives its path and the message expected.
    std::function<std::pair<std::string, std::string>(const TempFolder&, HANDLE&)> prepare;
};

class SourceRefusalTest : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceRefusalTest, SaysWhyInTheSystemsWords)
{
    TempFolder folder;
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto [path, expected] = GetParam().prepare(folder, held);
    const std::string message = ErrorMessage([&] { TSourceFile source(path); });
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);
    EXPECT_EQ(message, expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceRefusalTest,
    testing::Values(
        SourceCase{"Missing", [](const TempFolder& folder, HANDLE&) {
            return std::pair(folder / "missing.rom", OpenMessage(folder / "missing.rom", SystemMessage(ERROR_FILE_NOT_FOUND)));
        }},
        SourceCase{"InMissingFolder", [](const TempFolder& folder, HANDLE&) {
            return std::pair(folder / "none/in.rom", OpenMessage(folder / "none/in.rom", SystemMessage(ERROR_PATH_NOT_FOUND)));
        }},
        // Windows cannot open a folder as a file, and says so as access denied.
        SourceCase{"Folder", [](const TempFolder& folder, HANDLE&) {
            ::CreateDirectoryW(LongForm(folder / "roms").c_str(), nullptr);
            return std::pair(folder / "roms", OpenMessage(folder / "roms", SystemMessage(ERROR_ACCESS_DENIED)));
        }},
        // Devices and pipes open, but hold no file: Windows' words for a device where a file was needed.
        SourceCase{"CharacterDevice", [](const TempFolder&, HANDLE&) {
            return std::pair(std::string("NUL"), OpenMessage("NUL", SystemMessage(ERROR_SEEK_ON_DEVICE)));
        }},
        SourceCase{"Pipe", [](const TempFolder&, HANDLE& held) {
            const std::string pipe = "\\\\.\\pipe\\pairvane-test-" + std::to_string(::GetCurrentProcessId());
            held = ::CreateNamedPipeW(TestWide(pipe).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
            return std::pair(pipe, OpenMessage(pipe, SystemMessage(ERROR_SEEK_ON_DEVICE)));
        }},
        SourceCase{"HeldByWriter", [](const TempFolder& folder, HANDLE& held) {
            WriteBytes(folder / "in.rom", Pattern(4));
            held = Open(folder / "in.rom", GENERIC_WRITE, FILE_SHARE_READ);
            return std::pair(folder / "in.rom", OpenMessage(folder / "in.rom", SystemMessage(ERROR_SHARING_VIOLATION)));
        }}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// Past every 32-bit count, signed or not: a count that wraps loses the end or
// refuses the file. The source is sparse, so nothing of it is held on disk.
Ends PipeEnds(const TestPipeReader& pipe)
{
    return {pipe.count, Bytes(pipe.head.begin(), pipe.head.begin() + std::min<std::ptrdiff_t>(std::ssize(pipe.head), 2)), pipe.last};
}

struct LargeCase {
    const char* name;
    bool intoPipe;
};

void PrintTo(const LargeCase& row, std::ostream* out)
{
    *out << row.name;
}

class LargeSourceTest : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeSourceTest, PastTwoGiBIsConvertedWhole)
{
    TempFolder folder;
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    WriteSparse(folder / "large.rom", length);
    TestPipeReader pipe;
    const std::string destination = GetParam().intoPipe ? pipe.Name() : folder / "large-OUT.bin";

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "large.rom", destination); });
    pipe.Finish();

    EXPECT_EQ(message, "no error");
    // The first pair and the last swapped, the lone last byte kept.
    EXPECT_EQ(GetParam().intoPipe ? PipeEnds(pipe) : FileEnds(destination), (Ends{length, Bytes{0x0B, 0x0A}, Bytes{0x02, 0x01, 0x03}}));
}

INSTANTIATE_TEST_SUITE_P(Destinations, LargeSourceTest,
    testing::Values(LargeCase{"File", false}, LargeCase{"Pipe", true}),
    [](const testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

// Destinations that are refused, each with the old content whole and nothing left beside it.
struct DestinationCase {
    const char* name;
    // Makes the destination in the folder; gives its path and the messages that may be expected.
    std::function<std::pair<std::string, std::vector<std::string>>(const TempFolder&, HANDLE&)> prepare;
};

class DestinationRefusalTest : public testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationRefusalTest, LeavesTheOldFileWholeAndNoTemporary)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(3 * Chunk + 1));
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto [destination, expected] = GetParam().prepare(folder, held);
    const std::vector<std::string> before = Names(folder.Path());
    const bool existed = Attributes(destination) != INVALID_FILE_ATTRIBUTES && !(Attributes(destination) & FILE_ATTRIBUTE_DIRECTORY);
    const Bytes old = existed ? (held == INVALID_HANDLE_VALUE ? ReadBytes(destination) : Pattern(5)) : Bytes();

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", destination); });
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);

    EXPECT_THAT(message, testing::AnyOfArray(expected));
    EXPECT_EQ(Names(folder.Path()), before);
    if (existed) {
        EXPECT_EQ(ReadBytes(destination), old);
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, DestinationRefusalTest,
    testing::Values(
        DestinationCase{"ReadOnly", [](const TempFolder& folder, HANDLE&) {
            WriteBytes(folder / "out.bin", Pattern(5));
            ::SetFileAttributesW(LongForm(folder / "out.bin").c_str(), FILE_ATTRIBUTE_READONLY);
            return std::pair(folder / "out.bin", std::vector{CreateMessage(folder / "out.bin", ERROR_ACCESS_DENIED)});
        }},
        DestinationCase{"Folder", [](const TempFolder& folder, HANDLE&) {
            ::CreateDirectoryW(LongForm(folder / "out").c_str(), nullptr);
            return std::pair(folder / "out", std::vector{CreateMessage(folder / "out", ERROR_ACCESS_DENIED)});
        }},
        DestinationCase{"FolderWithSeparator", [](const TempFolder& folder, HANDLE&) {
            ::CreateDirectoryW(LongForm(folder / "out").c_str(), nullptr);
            return std::pair(folder / "out\\", std::vector{CreateMessage(folder / "out\\", ERROR_ACCESS_DENIED)});
        }},
        DestinationCase{"InMissingFolder", [](const TempFolder& folder, HANDLE&) {
            return std::pair(folder / "none/out.bin", std::vector{CreateMessage(folder / "none/out.bin", ERROR_PATH_NOT_FOUND)});
        }},
        // A folder named, not a file: missing, it is said to be so, as a missing folder before a file's name is.
        DestinationCase{"MissingFolderWithSeparator", [](const TempFolder& folder, HANDLE&) {
            return std::pair(folder / "none\\", std::vector{CreateMessage(folder / "none\\", ERROR_PATH_NOT_FOUND)});
        }},
        // Held past the retries by a program that lets no one replace it: Windows
        // and Wine do not say it in the same words.
        DestinationCase{"HeldOpen", [](const TempFolder& folder, HANDLE& held) {
            WriteBytes(folder / "out.bin", Pattern(5));
            held = Open(folder / "out.bin", GENERIC_READ, FILE_SHARE_READ);
            return std::pair(folder / "out.bin", std::vector{CreateMessage(folder / "out.bin", ERROR_SHARING_VIOLATION),
                                                         CreateMessage(folder / "out.bin", ERROR_ACCESS_DENIED)});
        }}),
    [](const testing::TestParamInfo<DestinationCase>& info) { return std::string(info.param.name); });

// Another program changes the destination while the conversion runs: a name
// left empty is simply written, there being no old file to protect; a file or
// link put there meanwhile, and the old file written into, is another's work,
// refused and left as it is.
struct ChangeCase {
    const char* name;
    bool existed;
    // False where the system could not make the change.
    bool (*change)(const TempFolder& folder);
    bool written;
    std::vector<std::string> names;
};

void PrintTo(const ChangeCase& row, std::ostream* out)
{
    *out << row.name;
}

const Bytes OtherContent = Pattern(9);

class DestinationChangedTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(DestinationChangedTest, OnlyTheOldFileOrNoneIsReplaced)
{
    TempFolder folder;
    const Bytes source = Pattern(3 * Chunk + 1);
    WriteBytes(folder / "in.rom", source);
    if (GetParam().existed)
        WriteBytes(folder / "out.bin", Pattern(5));
    bool called = false;
    bool changed = false;
    TestPump pump([&] {
        if (!std::exchange(called, true))
            changed = GetParam().change(folder);
    });

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", folder / "out.bin", pump); });
    if (!changed)
        GTEST_SKIP() << "the system could not make the change (Wine 8 makes no symbolic links)";

    if (GetParam().written) {
        EXPECT_EQ(message, "no error");
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Swapped(source));
    } else {
        EXPECT_EQ(message, "Cannot create file \"" + FullPathOf(folder / "out.bin") + "\". The destination changed during the conversion");
        EXPECT_EQ(ReadBytes(folder / "out.bin"), OtherContent);
    }
    EXPECT_EQ(Names(folder.Path()), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Changes, DestinationChangedTest,
    testing::Values(
        ChangeCase{"Deleted", true, [](const TempFolder& folder) { return ::DeleteFileW(LongForm(folder / "out.bin").c_str()) != 0; },
                   true, {"in.rom", "out.bin"}},
        ChangeCase{"RewrittenInPlace", true, [](const TempFolder& folder) {
            WriteBytes(folder / "out.bin", OtherContent);
            return true;
        }, false, {"in.rom", "out.bin"}},
        ChangeCase{"ReplacedByFile", true, [](const TempFolder& folder) {
            WriteBytes(folder / "other.bin", OtherContent);
            return ::MoveFileExW(LongForm(folder / "other.bin").c_str(), LongForm(folder / "out.bin").c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        }, false, {"in.rom", "out.bin"}},
        ChangeCase{"ReplacedByHardLink", true, [](const TempFolder& folder) {
            WriteBytes(folder / "target.bin", OtherContent);
            ::DeleteFileW(LongForm(folder / "out.bin").c_str());
            return ::CreateHardLinkW(LongForm(folder / "out.bin").c_str(), LongForm(folder / "target.bin").c_str(), nullptr) != 0;
        }, false, {"in.rom", "out.bin", "target.bin"}},
        ChangeCase{"ReplacedBySymbolicLink", true, [](const TempFolder& folder) {
            WriteBytes(folder / "target.bin", OtherContent);
            ::DeleteFileW(LongForm(folder / "out.bin").c_str());
            ::CreateSymbolicLinkW(LongForm(folder / "out.bin").c_str(), LongForm(folder / "target.bin").c_str(),
                                  SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
            const DWORD attributes = Attributes(folder / "out.bin");
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        }, false, {"in.rom", "out.bin", "target.bin"}},
        ChangeCase{"MadeWhileNew", false, [](const TempFolder& folder) {
            WriteBytes(folder / "out.bin", OtherContent);
            return true;
        }, false, {"in.rom", "out.bin"}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Another program may not move the folder away while the new file is in it
// (the name would lead elsewhere than the new file then): the move is refused
// in the system's words, and the file is written where the user asked.
class DestinationFolderMovedTest : public testing::TestWithParam<bool> {};

TEST_P(DestinationFolderMovedTest, IsKeptInPlaceUntilTheFileIsWritten)
{
    const bool existed = GetParam();
    TempFolder folder;
    const Bytes source = Pattern(3 * Chunk);
    WriteBytes(folder / "in.rom", source);
    ASSERT_TRUE(::CreateDirectoryW(LongForm(folder / "roms").c_str(), nullptr));
    if (existed)
        WriteBytes(folder / "roms/out.bin", Pattern(5));
    DWORD refusal = ERROR_SUCCESS;
    TestPump pump([&] {
        if (pump.calls == 1 && !::MoveFileExW(LongForm(folder / "roms").c_str(), LongForm(folder / "roms.old").c_str(), 0))
            refusal = ::GetLastError();
    });

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", folder / "roms/out.bin", pump); });

    EXPECT_THAT(refusal, testing::AnyOf(ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED));
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(ReadBytes(folder / "roms/out.bin"), Swapped(source));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"in.rom", "roms"}));
    EXPECT_EQ(Names(folder / "roms"), std::vector<std::string>{"out.bin"});
}

INSTANTIATE_TEST_SUITE_P(Destinations, DestinationFolderMovedTest, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Existing" : "New"; });

// A reader that lets go mid-write fails the write, with the system's reason:
// a pipe being closed, or broken, as the system words it.
TEST(ConvertFile, PipeLetGoOfIsAWriteErrorThatSaysWhy)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(4 * Chunk));
    TestIdlePipe pipe(TestIdlePipe::LetGo::OnceConnected);

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", pipe.Name()); });

    EXPECT_TRUE(pipe.Broken());
    EXPECT_THAT(message, testing::AnyOf("Stream write error: " + SystemMessage(ERROR_NO_DATA),
                                        "Stream write error: " + SystemMessage(ERROR_BROKEN_PIPE),
                                        "Stream write error: " + SystemMessage(ERROR_PIPE_NOT_CONNECTED)));
}

// A replacement dropped after a failed write leaves nothing of itself.
TEST(FileReplacement, DroppedAfterFailedWriteLeavesOldFileAndNoTemporary)
{
    TempFolder folder;
    const Bytes old = Pattern(7);
    WriteBytes(folder / "out.bin", old);
    {
        TFileReplacement destination(folder / "out.bin");
        destination.Write(Pattern(100).data(), 100);
        EXPECT_EQ(Names(folder.Path()).size(), 2u) << "the new content is written beside the old";
    }
    EXPECT_EQ(ReadBytes(folder / "out.bin"), old);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});
}

// Devices and pipes are written directly: nothing is made beside them.
// The system's own function, which the hooks below call on to.
template <typename Function>
Function* SystemFunction(const char* name)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

// The calls the core makes on its new file, in order, while the recorder lives:
// "write" (once for writes in a row), "flush", and "move to NAME" as it takes its name.
class TNewFileCalls {
public:
    TNewFileCalls() { calls_.clear(); }
    const std::vector<std::string>& Calls() const { return calls_; }

private:
    static bool IsNewFile(const std::wstring& path)
    {
        const std::size_t separator = path.find_last_of(L"\\/");
        return path.compare(separator == std::wstring::npos ? 0 : separator + 1, 10, L".pairvane-") == 0;
    }
    static bool IsNewFile(HANDLE file)
    {
        wchar_t path[2 * MAX_PATH] = {};
        const DWORD length = ::GetFinalPathNameByHandleW(file, path, static_cast<DWORD>(std::size(path)), FILE_NAME_NORMALIZED);
        return length > 0 && length < std::size(path) && IsNewFile(std::wstring(path, length));
    }
    static void Seen(const std::string& call)
    {
        if (calls_.empty() || calls_.back() != call || call != "write")
            calls_.push_back(call);
    }

    static BOOL WINAPI Write(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
    {
        if (IsNewFile(file))
            Seen("write");
        return SystemFunction<decltype(::WriteFile)>("WriteFile")(file, data, size, written, overlapped);
    }
    static BOOL WINAPI Flush(HANDLE file)
    {
        if (IsNewFile(file))
            Seen("flush");
        return SystemFunction<decltype(::FlushFileBuffers)>("FlushFileBuffers")(file);
    }
    static BOOL WINAPI Move(LPCWSTR from, LPCWSTR to, DWORD flags)
    {
        if (IsNewFile(std::wstring(from))) {
            const std::wstring name(to);
            Seen("move to " + TestUtf8(name.substr(name.find_last_of(L"\\/") + 1)));
        }
        return SystemFunction<decltype(::MoveFileExW)>("MoveFileExW")(from, to, flags);
    }

    static inline std::vector<std::string> calls_;
    const TImportHook write_{"WriteFile", reinterpret_cast<void*>(&Write)};
    const TImportHook flush_{"FlushFileBuffers", reinterpret_cast<void*>(&Flush)};
    const TImportHook move_{"MoveFileExW", reinterpret_cast<void*>(&Move)};
};

// Closes a handle on the destination once the core's first try to give the
// new file its name has failed: a hold that ends between two tries, however
// slowly the machine runs.
class TLetGoAfterFirstMove {
public:
    explicit TLetGoAfterFirstMove(HANDLE held)
    {
        held_ = held;
        errors_.clear();
    }
    ~TLetGoAfterFirstMove()
    {
        if (held_ != nullptr)
            ::CloseHandle(held_);
    }
    TLetGoAfterFirstMove(const TLetGoAfterFirstMove&) = delete;
    TLetGoAfterFirstMove& operator=(const TLetGoAfterFirstMove&) = delete;
    // What each try of the move said, ERROR_SUCCESS for the one that moved.
    const std::vector<DWORD>& Tries() const { return errors_; }

private:
    static BOOL WINAPI Move(LPCWSTR from, LPCWSTR to, DWORD flags)
    {
        const BOOL moved = SystemFunction<decltype(::MoveFileExW)>("MoveFileExW")(from, to, flags);
        const DWORD error = moved ? ERROR_SUCCESS : ::GetLastError();
        errors_.push_back(error);
        if (held_ != nullptr)
            ::CloseHandle(std::exchange(held_, nullptr));
        ::SetLastError(error);
        return moved;
    }

    static inline HANDLE held_;
    static inline std::vector<DWORD> errors_;
    const TImportHook move_{"MoveFileExW", reinterpret_cast<void*>(&Move)};
};

// A program that holds the destination only for a moment is waited for.
TEST(FileReplacement, BriefHoldIsRiddenOut)
{
    TempFolder folder;
    WriteBytes(folder / "out.bin", Pattern(5));
    const Bytes content = Pattern(100);
    TFileReplacement destination(folder / "out.bin");
    destination.Write(content.data(), content.size());
    HANDLE held = Open(folder / "out.bin", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string message;
    std::vector<DWORD> tries;
    {
        const TLetGoAfterFirstMove letGo(held);
        message = ErrorMessage([&] { destination.Commit(); });
        tries = letGo.Tries();
    }

    ASSERT_EQ(tries.size(), 2u) << "the hold was never met, or not ridden out at once";
    EXPECT_NE(tries[0], static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(ReadBytes(folder / "out.bin"), content);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});
}

class NewContentFlushTest : public testing::TestWithParam<bool> {};

// A crash must find either the old file or the whole new one under the name:
// the new content goes to the disk after its last write and before the
// rename that gives it the name.
TEST_P(NewContentFlushTest, IsOnDiskBeforeItTakesTheName)
{
    TempFolder folder;
    if (GetParam())
        WriteBytes(folder / "out.bin", Pattern(5));
    const Bytes content = Pattern(1000);
    std::vector<std::string> calls;
    {
        const TNewFileCalls recorder;
        Save(content, folder / "out.bin");
        calls = recorder.Calls();
    }

    EXPECT_EQ(calls, (std::vector<std::string>{"write", "flush", "move to out.bin"}));
    EXPECT_EQ(ReadBytes(folder / "out.bin"), content);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});
}

INSTANTIATE_TEST_SUITE_P(Destinations, NewContentFlushTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OverOld" : "New"; });

TEST(ConvertFile, NulTakesEverythingAndNothingIsLeft)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(3 * Chunk + 1));

    EXPECT_EQ(ErrorMessage([&] { ConvertFile(folder / "in.rom", folder / "NUL"); }), "no error");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"in.rom"});
}

TEST(ConvertFile, PipeGetsTheSwappedContent)
{
    TempFolder folder;
    const Bytes source = Pattern(3 * Chunk + 1);
    WriteBytes(folder / "in.rom", source);
    TestPipeReader pipe;

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", pipe.Name()); });
    pipe.Finish();

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(pipe.head, Swapped(source));
    EXPECT_EQ(pipe.count, std::ssize(source));
}

// A reader that never reads must not hold the window for good: its pump may give the wait up.
TEST(ConvertFile, StalledPipeIsGivenUpWhenThePumpSays)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(4 * Chunk));
    TestIdlePipe pipe(TestIdlePipe::LetGo::Never);
    GivingUpPump pump;

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", pipe.Name(), pump); });

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(pump.waits, 3);
}

// Calls an action of the test's at each slice of a wait, and never gives one up.
class PatientPump final : public TPump {
public:
    explicit PatientPump(std::function<void()> onWait = [] {}) : onWait_(std::move(onWait)) {}
    void operator()() override {}
    bool GiveUpWaiting() override
    {
        onWait_();
        return false;
    }

private:
    std::function<void()> onWait_;
};

// A pipe whose one instance another client holds is waited for, as Windows
// programs wait for one: what frees it meanwhile gets every byte; one that
// stays busy is given up after a few seconds, or at once when the pump says.
TEST(ConvertFile, BusyPipeFreedMeanwhileGetsEveryByte)
{
    TempFolder folder;
    const Bytes source = Pattern(3 * Chunk + 1);
    WriteBytes(folder / "in.rom", source);
    TestPipeReader pipe(TestPipeReader::Start::Busy);
    bool freed = false;
    PatientPump pump([&] {
        if (!std::exchange(freed, true))
            pipe.Free();
    });

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", pipe.Name(), pump); });
    pipe.Finish();

    EXPECT_TRUE(freed) << "the conversion never waited";
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(pipe.count, std::ssize(source));
    EXPECT_EQ(pipe.head, Swapped(source));
}

TEST(ConvertFile, PipeThatStaysBusyIsGivenUpAfterAFewSeconds)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(10));
    TestPipeReader pipe(TestPipeReader::Start::Busy);
    PatientPump pump;
    const auto start = std::chrono::steady_clock::now();

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", pipe.Name(), pump); });

    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(message, CreateMessage(pipe.Name(), ERROR_PIPE_BUSY));
}

TEST(ConvertFile, BusyPipeIsGivenUpWhenThePumpSays)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Pattern(10));
    TestPipeReader pipe(TestPipeReader::Start::Busy);
    GivingUpPump pump;

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", pipe.Name(), pump); });

    EXPECT_EQ(message, CreateMessage(pipe.Name(), ERROR_PIPE_BUSY));
    EXPECT_EQ(pump.waits, 3);
}

// The old file's attributes stay with the new content; a new file shows (its temporary was hidden).
struct AttributeCase {
    const char* name;
    bool existed;
    DWORD before;
    DWORD kept;
};

class AttributesTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributesTest, OldFilesAttributesKept)
{
    TempFolder folder;
    const Bytes source = Pattern(11);
    WriteBytes(folder / "in.rom", source);
    if (GetParam().existed) {
        WriteBytes(folder / "out.bin", Pattern(3));
        ::SetFileAttributesW(LongForm(folder / "out.bin").c_str(), GetParam().before);
    }

    ConvertFile(folder / "in.rom", folder / "out.bin");

    EXPECT_EQ(ReadBytes(folder / "out.bin"), Swapped(source));
    EXPECT_EQ(Attributes(folder / "out.bin") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Attributes, AttributesTest,
    testing::Values(AttributeCase{"New", false, 0, 0},
                    AttributeCase{"Plain", true, FILE_ATTRIBUTE_NORMAL, 0},
                    AttributeCase{"Hidden", true, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
                    AttributeCase{"HiddenSystem", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

// Names the system takes however they are spelt: letters beyond ASCII and
// past the BMP, and paths past 260 characters.
struct PathCase {
    const char* name;
    std::string folders;
    std::string file;
};

void PrintTo(const PathCase& row, std::ostream* out)
{
    *out << row.name;
}

class PathsTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathsTest, ConvertsToANewNameAndInPlace)
{
    TempFolder base;
    std::string folder = base.Path();
    for (std::size_t at = 0; at < GetParam().folders.size();) {
        const std::size_t slash = GetParam().folders.find('/', at);
        folder.append("\\").append(GetParam().folders, at, slash - at);
        ASSERT_TRUE(::CreateDirectoryW(LongForm(folder).c_str(), nullptr)) << ::GetLastError();
        at = slash == std::string::npos ? GetParam().folders.size() : slash + 1;
    }
    const std::string source = folder + "\\" + GetParam().file + ".rom";
    const std::string destination = folder + "\\" + GetParam().file + "-OUT.bin";
    const Bytes original = Pattern(Chunk + 3);
    WriteBytes(source, original);

    ConvertFile(source, destination);
    EXPECT_EQ(ReadBytes(destination), Swapped(original));
    ConvertFile(destination, destination);
    EXPECT_EQ(ReadBytes(destination), original);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{GetParam().file + "-OUT.bin", GetParam().file + ".rom"}));
}

const std::string LongName(100, 'l');

INSTANTIATE_TEST_SUITE_P(Paths, PathsTest,
    testing::Values(PathCase{"Plain", "", "game"},
                    PathCase{"Accented", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
                    PathCase{"Japanese", "\xe6\x97\xa5\xe6\x9c\xac", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0"},
                    PathCase{"BeyondTheBmp", "", "\xf0\x9f\x8e\xae"},
                    PathCase{"Long", LongName + "/" + LongName + "/" + LongName, "game"},
                    PathCase{"LongAccented", LongName + "/" + LongName + "/caf\xc3\xa9" + LongName, "\xc3\xa9t\xc3\xa9"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}
