#include "SourceFile.h"

#include "Handle.h"
#include "StreamErrors.h"
#include "WideText.h"

#include <algorithm>
#include <windows.h>

namespace {

// ReadFile counts in 32 bits.
constexpr std::size_t MaxReadSize = 1u << 30;

// The Linux words, so that both systems refuse alike.
std::string NotAFileReason(DWORD type)
{
    return type == FILE_TYPE_PIPE ? "Is a pipe, not a file" : "Is a character device, not a file";
}

}

struct TSourceFile::State {
    explicit State(const std::string& path);

    // Let go once the end is reached, so that a conversion in place can rename over it.
    THandle file_;
    std::int64_t length_ = 0;
    std::int64_t read_ = 0;
};

TSourceFile::TSourceFile(const std::string& path) : state_(std::make_unique<State>(path)) {}

TSourceFile::~TSourceFile() = default;

// Shared with readers only: a writer is refused while the source is read,
// so the length taken at the start holds to the end.
TSourceFile::State::State(const std::string& path)
    : file_(OwnHandle(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr)))
{
    if (!file_) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file at all, which Windows calls access denied.
        const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw EFOpenError(path, std::string("Is a directory"));
        // No name on Windows holds a '*' or '?': a wildcard that matched nothing names a missing file.
        if (error == ERROR_INVALID_NAME && path.find_first_of("*?", path.find_last_of("\\/:") + 1) != std::string::npos)
            throw EFOpenError(path, ERROR_FILE_NOT_FOUND);
        throw EFOpenError(path, static_cast<int>(error));
    }
    const DWORD type = ::GetFileType(file_.get());
    if (type != FILE_TYPE_DISK)
        throw EFOpenError(path, NotAFileReason(type));
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file_.get(), &size))
        throw EFOpenError(path, static_cast<int>(::GetLastError()));
    length_ = size.QuadPart;
}

std::size_t TSourceFile::Read(std::uint8_t* buffer, std::size_t size)
{
    State& state = *state_;
    std::size_t got = 0;
    while (state.file_ && got < size) {
        DWORD more = 0;
        if (!::ReadFile(state.file_.get(), buffer + got, static_cast<DWORD>(std::min<std::size_t>(size - got, MaxReadSize)), &more, nullptr))
            throw EReadError();
        if (more == 0)
            state.file_.reset();
        got += more;
    }
    state.read_ += static_cast<std::int64_t>(got);
    if (got < size && state.read_ < state.length_)
        throw EReadError();
    return got;
}
