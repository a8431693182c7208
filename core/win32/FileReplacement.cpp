#include "FileReplacement.h"

#include "Handle.h"
#include "StreamErrors.h"
#include "WideText.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <vector>
#include <windows.h>
#include <winioctl.h>

namespace {

constexpr int MaxNameTries = 100;
// Another program (a virus scanner, an indexer, a viewer) often holds a file
// it has just seen for a moment; a few tries ride that out.
constexpr int MaxMoveTries = 10;
constexpr DWORD MoveRetryMilliseconds = 50;
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD WaitSliceMilliseconds = 10;
constexpr auto PipeBusyPatience = std::chrono::seconds(3);

// The temporaries that exist now, removed when Ctrl+C, Ctrl+Break or closing
// the console ends the program. The handler runs on a thread of its own.
std::mutex pendingLock;
std::vector<std::wstring> pending;

BOOL WINAPI RemovePending(DWORD) noexcept
{
    const std::lock_guard lock(pendingLock);
    for (const std::wstring& name : pending)
        ::DeleteFileW(name.c_str());
    pending.clear();
    // Not handled: the system ends the program as it would have.
    return FALSE;
}

void Guard(const std::wstring& name)
{
    const std::lock_guard lock(pendingLock);
    if (pending.empty())
        ::SetConsoleCtrlHandler(RemovePending, TRUE);
    pending.push_back(name);
}

void Unguard(const std::wstring& name)
{
    const std::lock_guard lock(pendingLock);
    std::erase(pending, name);
    if (pending.empty())
        ::SetConsoleCtrlHandler(RemovePending, FALSE);
}

// Short and fixed in length, whatever the name it will replace.
std::wstring UniqueName()
{
    static constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random(std::random_device{}());
    std::wstring name = L".pairvane-";
    for (int i = 0; i < 8; ++i)
        name += Letters[random() % (std::size(Letters) - 1)];
    return name;
}

bool IsBriefHold(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// What lies at a name now, told by its volume and number there: a link
// itself, not what it leads to, since a link is replaced, not followed; with
// its size and last write, which every write sets. Nothing for a name that
// leads nowhere.
struct FileIdentity {
    DWORD volume;
    DWORD high;
    DWORD low;
    bool operator==(const FileIdentity&) const = default;
};

struct FileState {
    FileIdentity identity;
    std::uint64_t size;
    std::uint64_t written;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> StateAt(const std::wstring& name)
{
    const THandle file = OwnHandle(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!file || !::GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    return FileState{{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow},
                     (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                     (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime};
}

// The folder that holds the name: the name less its last part, the root itself where that is all.
std::wstring FolderOf(const std::wstring& name, std::size_t separator)
{
    const bool root = separator == 0 || name[separator - 1] == L':';
    return name.substr(0, root ? separator + 1 : separator);
}

// A write to a device that has not ended is cancelled on every way out, and
// waited for, since the system writes from its buffer until then.
class TPendingWrite {
public:
    TPendingWrite(HANDLE device, OVERLAPPED& request) : device_(device), request_(request) {}
    ~TPendingWrite()
    {
        if (!pending_)
            return;
        ::CancelIoEx(device_, &request_);
        DWORD put = 0;
        ::GetOverlappedResult(device_, &request_, &put, TRUE);
    }
    TPendingWrite(const TPendingWrite&) = delete;
    TPendingWrite& operator=(const TPendingWrite&) = delete;

    void Ended() { pending_ = false; }

private:
    HANDLE device_;
    OVERLAPPED& request_;
    bool pending_ = true;
};

// A full pipe takes nothing until its reader reads: the write is waited on in
// slices, so that a window stays live and may give it up. The place counts
// only for a device that has one, such as a disk.
DWORD WriteWaiting(HANDLE device, HANDLE ended, const std::uint8_t* data, DWORD size, std::uint64_t at, TPump& pump)
{
    OVERLAPPED request {};
    request.Offset = static_cast<DWORD>(at);
    request.OffsetHigh = static_cast<DWORD>(at >> 32);
    request.hEvent = ended;
    if (!::WriteFile(device, data, size, nullptr, &request)) {
        if (::GetLastError() != ERROR_IO_PENDING)
            throw EWriteError(static_cast<int>(::GetLastError()));
        TPendingWrite pending(device, request);
        for (;;) {
            const DWORD waited = ::WaitForSingleObject(ended, WaitSliceMilliseconds);
            if (waited == WAIT_OBJECT_0)
                break;
            if (waited == WAIT_FAILED)
                throw EWriteError(static_cast<int>(::GetLastError()));
            if (waited != WAIT_TIMEOUT || pump.GiveUpWaiting())
                throw EWriteError();
        }
        pending.Ended();
    }
    DWORD put = 0;
    if (!::GetOverlappedResult(device, &request, &put, FALSE))
        throw EWriteError(static_cast<int>(::GetLastError()));
    if (put == 0)
        throw EWriteError();
    return put;
}

// A pipe whose every instance is taken is waited for a moment, as Windows
// programs wait for one (WaitNamedPipeW): in slices, so that a window stays
// live and may give the wait up.
THandle OpenDevice(const std::wstring& name, const std::string& path, TPump& pump)
{
    const auto deadline = std::chrono::steady_clock::now() + PipeBusyPatience;
    for (;;) {
        THandle device = OwnHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_OVERLAPPED, nullptr));
        if (device)
            return device;
        const DWORD error = ::GetLastError();
        if (error != ERROR_PIPE_BUSY || std::chrono::steady_clock::now() >= deadline || pump.GiveUpWaiting())
            throw EFCreateError(path, static_cast<int>(error));
        // Whatever it answers, the next open tells: an instance come free may
        // be taken by another first, and a pipe gone is no longer busy.
        ::WaitNamedPipeW(name.c_str(), WaitSliceMilliseconds);
    }
}

}

// The destination's wide name, and the temporary beside it while it is written.
struct TFileReplacement::State {
    std::string path;
    std::wstring destination;
    std::wstring temporary;
    THandle file;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    // The file the new content is to replace, as it was at the start; none for a new one.
    std::optional<FileState> old;
    // The folder the temporary is in, held so that no other program moves it
    // away while the temporary is written (the name would then lead elsewhere
    // than the new file), as Windows itself holds a folder with an open file
    // in it; Wine would let it go.
    THandle folder;
    // For a device or pipe: what is asked while a write waits, the event that
    // tells a write has ended, and how far the writes have come.
    TPump* pump = nullptr;
    THandle written;
    std::uint64_t at = 0;
    // Marked sparse at its first hole; where the file system keeps none, a hole is written as zeros by the system.
    bool sparseAsked = false;

    ~State()
    {
        if (temporary.empty())
            return;
        file.reset();
        ::DeleteFileW(temporary.c_str());
        Unguard(temporary);
    }
};

TFileReplacement::TFileReplacement(const std::string& path, TPump& pump)
    : state_(std::make_unique<State>())
{
    State& state = *state_;
    state.path = path;
    state.destination = SystemPath(path);
    // Devices and pipes (NUL, CON, \\.\pipe\...) hold no content to lose and
    // cannot be renamed over: written directly.
    if (IsDevicePath(state.destination)) {
        state.file = OpenDevice(state.destination, path, pump);
        state.written = THandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!state.written)
            throw EFCreateError(path, static_cast<int>(::GetLastError()));
        state.pump = &pump;
        direct_ = true;
        return;
    }
    // A name that ends in a separator names a folder: one that exists is
    // refused here, a missing one by the new file's creation in it, each in
    // Windows' own words.
    const DWORD existing = ::GetFileAttributesW(state.destination.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            throw EFCreateError(path, static_cast<int>(error));
    } else {
        // A folder is refused in Windows' own words for replacing one with a file.
        if (existing & FILE_ATTRIBUTE_DIRECTORY)
            throw EFCreateError(path, ERROR_ACCESS_DENIED);
        // Windows refuses to rename over a read-only file, but not every file
        // system that claims to be Windows does: asked here, for all alike.
        if (existing & FILE_ATTRIBUTE_READONLY)
            throw EFCreateError(path, ERROR_ACCESS_DENIED);
        state.attributes = existing & KeptAttributes;
        state.old = StateAt(state.destination);
    }
    // Listing is what a rename's or a removal's open is checked against; a folder that may not be listed is
    // left to the system's own rule.
    const std::size_t separator = state.destination.find_last_of(L'\\');
    state.folder = OwnHandle(::CreateFileW(FolderOf(state.destination, separator).c_str(), FILE_LIST_DIRECTORY,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));

    const std::wstring folder = state.destination.substr(0, separator + 1);
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        const std::wstring name = folder + UniqueName();
        // Guarded before it exists, so that no moment leaves it unguarded.
        Guard(name);
        // Others may delete it, so that Ctrl+C's handler can while it is open.
        state.file = OwnHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (state.file) {
            state.temporary = name;
            return;
        }
        const DWORD error = ::GetLastError();
        Unguard(name);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw EFCreateError(path, static_cast<int>(error));
    }
    throw EFCreateError(path, ERROR_FILE_EXISTS);
}

// Each path is opened whole by the system, its folder too: no walk to save.
TFileReplacement::TFileReplacement(const std::string& path, THeldFolders&) : TFileReplacement(path) {}

TFileReplacement::~TFileReplacement() = default;

void TFileReplacement::Write(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        DWORD put = 0;
        const auto slice = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (direct_) {
            put = WriteWaiting(state_->file.get(), state_->written.get(), data, slice, state_->at, *state_->pump);
            state_->at += put;
        } else if (!::WriteFile(state_->file.get(), data, slice, &put, nullptr)) {
            throw EWriteError(static_cast<int>(::GetLastError()));
        } else if (put == 0) {
            throw EWriteError();
        }
        data += put;
        size -= put;
    }
}

void TFileReplacement::Skip(std::int64_t size)
{
    State& state = *state_;
    if (direct_) {
        // A device or pipe has no holes: it is given the zeros.
        static const std::uint8_t zeros[256 * 1024] = {};
        for (; size > 0; size -= static_cast<std::int64_t>(sizeof zeros))
            Write(zeros, static_cast<std::size_t>(std::min<std::int64_t>(size, sizeof zeros)));
        return;
    }
    if (!state.sparseAsked) {
        DWORD returned = 0;
        ::DeviceIoControl(state.file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        state.sparseAsked = true;
    }
    LARGE_INTEGER distance {};
    distance.QuadPart = size;
    if (!::SetFilePointerEx(state.file.get(), distance, nullptr, FILE_CURRENT) || !::SetEndOfFile(state.file.get()))
        throw EWriteError();
}

void TFileReplacement::Commit()
{
    State& state = *state_;
    if (direct_) {
        // A pipe is flushed once its reader has taken everything; NUL and the console hold nothing back.
        if (::GetFileType(state.file.get()) != FILE_TYPE_CHAR && !::FlushFileBuffers(state.file.get()))
            throw EWriteError(static_cast<int>(::GetLastError()));
        state.file.reset();
        return;
    }
    if (!::FlushFileBuffers(state.file.get()))
        throw EWriteError(static_cast<int>(::GetLastError()));
    FILE_BASIC_INFO basic {};
    basic.FileAttributes = state.attributes == 0 ? FILE_ATTRIBUTE_NORMAL : state.attributes;
    if (!::SetFileInformationByHandle(state.file.get(), FileBasicInfo, &basic, sizeof basic))
        throw EFCreateError(state.path, static_cast<int>(::GetLastError()));
    state.file.reset();
    // Another program's file put at the name meanwhile, or the old one written
    // into, is not ours to replace; a name left empty, the old file deleted, is
    // simply written.
    const std::optional<FileState> now = StateAt(state.destination);
    if (now && now != state.old)
        throw EFCreateError(state.path, std::string(DestinationChanged));

    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < MaxMoveTries; ++attempt) {
        if (attempt > 0)
            ::Sleep(MoveRetryMilliseconds);
        if (::MoveFileExW(state.temporary.c_str(), state.destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            Unguard(state.temporary);
            state.temporary.clear();
            return;
        }
        error = ::GetLastError();
        if (!IsBriefHold(error))
            break;
    }
    throw EFCreateError(state.path, static_cast<int>(error));
}
