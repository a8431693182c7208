#include "SourceFileState.h"

#include "StreamErrors.h"
#include "WideText.h"

#include <algorithm>
#include <windows.h>

namespace {

// ReadFile counts in 32 bits.
constexpr std::size_t MaxReadSize = 1u << 30;

}

// Shared with readers only: a writer is refused while the source is read,
// so the length taken at the start holds to the end.
TSourceFile::TSourceFile(const std::string& path)
    : state_(std::make_unique<State>(OwnHandle(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))))
{
    THandle& file = state_->file_;
    // Every failure in the system's words: a folder, which cannot be opened as
    // a file, is access denied.
    if (!file) {
        const DWORD error = ::GetLastError();
        // No name on Windows holds a '*' or '?': a wildcard that matched nothing names a missing file.
        if (error == ERROR_INVALID_NAME && path.find_first_of("*?", path.find_last_of("\\/:") + 1) != std::string::npos)
            throw EFOpenError(path, ERROR_FILE_NOT_FOUND);
        throw EFOpenError(path, static_cast<int>(error));
    }
    // A device or pipe has no length and may never end: refused in Windows'
    // words for a device used where a file was needed.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        throw EFOpenError(path, ERROR_SEEK_ON_DEVICE);
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file.get(), &size))
        throw EFOpenError(path, static_cast<int>(::GetLastError()));
    length_ = size.QuadPart;
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileInformationByHandle(file.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE))
        dataEnd_ = 0;
}

TSourceFile::~TSourceFile() = default;

std::size_t TSourceFile::Read(std::uint8_t* buffer, std::size_t size)
{
    THandle& file = state_->file_;
    std::size_t got = 0;
    while (file && got < size) {
        DWORD more = 0;
        if (!::ReadFile(file.get(), buffer + got, static_cast<DWORD>(std::min<std::size_t>(size - got, MaxReadSize)), &more, nullptr))
            throw EReadError();
        if (more == 0)
            file.reset();
        got += more;
    }
    read_ += static_cast<std::int64_t>(got);
    if (got < size && read_ < length_)
        throw EReadError();
    return got;
}
