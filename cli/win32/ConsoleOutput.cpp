// A relay, and not WriteConsoleW where the program prints: it prints through
// the C runtime (printf, and getopt's own messages), and msvcrt hands those
// UTF-8 bytes to WriteFile, which a console reads in its own code page. No
// call of Windows' takes UTF-8 a piece at a time and shows whole letters: the
// console's code page set to UTF-8 would also change it for the shell that
// started the program, and Wine's console, as older ones of Windows 10, shows
// a letter cut between two writes as U+FFFD. So the streams that are consoles
// go through a pipe, and a thread gives whole letters to WriteConsoleW.
#include "ConsoleOutput.h"

#include "win32/WideText.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

// How many bytes at the end begin a UTF-8 sequence that has not come whole yet.
std::size_t IncompleteTail(const std::string& bytes)
{
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

void WriteToConsole(HANDLE console, const std::wstring& text)
{
    for (std::size_t at = 0; at < text.size();) {
        DWORD put = 0;
        if (!::WriteConsoleW(console, text.data() + at, static_cast<DWORD>(text.size() - at), &put, nullptr) || put == 0)
            return;
        at += put;
    }
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}

// The C runtime's descriptors of the streams that are consoles are pointed at
// one pipe, unbuffered so that each line goes when it is printed; a thread
// reads the pipe and writes whole letters to the console.
struct TConsoleOutput::Relay {
    struct Redirected {
        int descriptor;
        int saved;
    };
    std::vector<Redirected> redirected;
    std::thread thread;

    Relay(HANDLE console, const int (&pipe)[2], const std::vector<int>& descriptors)
    {
        for (const int descriptor : descriptors) {
            redirected.push_back({descriptor, ::_dup(descriptor)});
            ::_dup2(pipe[1], descriptor);
        }
        ::_close(pipe[1]);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        thread = std::thread([console, readEnd = pipe[0]] {
            std::string pending;
            char chunk[4096];
            int got = 0;
            while ((got = ::_read(readEnd, chunk, sizeof chunk)) > 0) {
                pending.append(chunk, static_cast<std::size_t>(got));
                const std::size_t whole = pending.size() - IncompleteTail(pending);
                WriteToConsole(console, Utf16(std::string_view(pending).substr(0, whole)));
                pending.erase(0, whole);
            }
            WriteToConsole(console, Utf16(pending));
            ::_close(readEnd);
        });
    }

    // Back to the console itself, which closes the pipe's last writer and so ends the thread.
    ~Relay()
    {
        for (const Redirected& stream : redirected) {
            ::_dup2(stream.saved, stream.descriptor);
            ::_close(stream.saved);
        }
        thread.join();
    }
};

TConsoleOutput::TConsoleOutput()
{
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    std::vector<int> descriptors;
    if (IsConsole(out))
        descriptors.push_back(_fileno(stdout));
    if (IsConsole(err))
        descriptors.push_back(_fileno(stderr));
    int pipe[2];
    if (!descriptors.empty() && ::_pipe(pipe, 0, _O_BINARY | _O_NOINHERIT) == 0)
        relay_ = std::make_unique<Relay>(IsConsole(out) ? out : err, pipe, descriptors);
}

TConsoleOutput::~TConsoleOutput()
{
    // Standard output is closed, and its failure told, before this ends.
    std::fflush(stderr);
}
