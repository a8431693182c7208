#include "win32/ConsoleOutput.h"
#include "ConvertFile.h"
#include "TestFiles.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

// A console of the test's own, with standard output and error pointed at its
// screen, read back cell by cell; the test's own streams as they were after.
// Freeing a console closes the standard handles that making it set, whatever
// they are by then: they are put back for it first.
class TestConsole {
public:
    TestConsole()
    {
        input_ = ::GetStdHandle(STD_INPUT_HANDLE);
        ::FreeConsole();
        allocated_ = ::AllocConsole() != 0;
        for (std::size_t i = 0; i < std::size(Streams); ++i)
            console_[i] = ::GetStdHandle(Streams[i]);
        screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        std::fflush(stdout);
        std::fflush(stderr);
        for (const int stream : {1, 2}) {
            saved_.push_back(::_dup(stream));
            const int screen = ::_open_osfhandle(reinterpret_cast<intptr_t>(Duplicate(screen_)), _O_WRONLY | _O_BINARY);
            ::_dup2(screen, stream);
            ::_close(screen);
        }
        SetStreamHandles();
    }

    ~TestConsole()
    {
        Restore();
        ::CloseHandle(screen_);
        for (std::size_t i = 0; i < std::size(Streams); ++i)
            ::SetStdHandle(Streams[i], console_[i]);
        ::FreeConsole();
        ::SetStdHandle(STD_INPUT_HANDLE, input_);
        SetStreamHandles();
    }

    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    bool Made() const { return allocated_ && screen_ != INVALID_HANDLE_VALUE; }

    // The test's own streams back, so that what it reports is not lost in the console.
    void Restore()
    {
        for (std::size_t stream = 0; stream < saved_.size(); ++stream) {
            ::_dup2(saved_[stream], static_cast<int>(stream) + 1);
            ::_close(saved_[stream]);
        }
        saved_.clear();
        SetStreamHandles();
    }

    // The first line on the screen, without the blanks after it.
    std::wstring FirstLine() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info {};
        ::GetConsoleScreenBufferInfo(screen_, &info);
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ::ReadConsoleOutputCharacterW(screen_, line.data(), static_cast<DWORD>(line.size()), COORD{0, 0}, &got);
        line.resize(got);
        line.erase(line.find_last_not_of(L' ') + 1);
        return line;
    }

private:
    // The system's standard handles as the C runtime's descriptors have them.
    static void SetStreamHandles()
    {
        ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(1)));
        ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(2)));
    }

    static HANDLE Duplicate(HANDLE handle)
    {
        HANDLE copy = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return copy;
    }

    static constexpr DWORD Streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE input_ = nullptr;
    HANDLE console_[3] {};
    bool allocated_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    std::vector<int> saved_;
};

// A letter of two, three or four UTF-8 bytes cut between two writes, each
// given time to reach the console alone: it still shows whole.
struct SplitCase {
    const char* name;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConsoleOutputTest : public testing::TestWithParam<SplitCase> {};

TEST_P(ConsoleOutputTest, LetterCutBetweenWritesShowsWhole)
{
    std::string text;
    for (const std::string& piece : GetParam().pieces)
        text += piece;
    TestConsole console;
    ASSERT_TRUE(console.Made());
    {
        const TConsoleOutput output;
        for (const std::string& piece : GetParam().pieces) {
            std::fwrite(piece.data(), 1, piece.size(), stdout);
            std::fflush(stdout);
            ::Sleep(100);
        }
    }
    const std::wstring shown = console.FirstLine();
    console.Restore();

    EXPECT_EQ(TestUtf8(shown), text);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ConsoleOutputTest,
    testing::Values(SplitCase{"TwoBytesAfterOne", {"caf\xc3", "\xa9"}},
                    SplitCase{"ThreeBytesAfterOne", {"\xe6", "\x97\xa5!"}},
                    SplitCase{"ThreeBytesAfterTwo", {"\xe6\x97", "\xa5!"}},
                    SplitCase{"ThreeBytesByOnes", {"\xe6", "\x97", "\xa5"}},
                    SplitCase{"FourBytesAfterTwo", {"\xf0\x9f", "\x8e\xae"}},
                    SplitCase{"FourBytesAfterThree", {"\xf0\x9f\x8e", "\xae"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// CON as the destination is the console itself, written as any device is.
TEST(ConsoleDestination, ShowsTheSwappedBytes)
{
    TempFolder folder;
    WriteBytes(folder / "in.rom", Bytes{'e', 'h', 'l', 'l', '!', 'o', '?'});
    TestConsole console;
    ASSERT_TRUE(console.Made());
    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in.rom", "CON"); });
    const std::wstring shown = console.FirstLine();
    console.Restore();

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(TestUtf8(shown), "hello!?");
}

}
