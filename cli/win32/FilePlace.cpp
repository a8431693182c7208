#include "FilePlace.h"

#include "win32/Handle.h"
#include "win32/WideText.h"

#include <windows.h>

namespace {

// Opened for its attributes alone, sharing everything, links and junctions followed.
std::optional<TFilePlace::Identity> IdentityOf(const std::wstring& path)
{
    const THandle handle = OwnHandle(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!handle || !::GetFileInformationByHandle(handle.get(), &info))
        return std::nullopt;
    return TFilePlace::Identity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::string Folded(std::wstring text)
{
    ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return Utf8(text);
}

}

// Each path is opened whole by the system: nothing is held.
TFilePlace::TFilePlace(const std::string& path, THeldFolders&)
{
    const std::wstring full = SystemPath(path);
    // Told apart by name alone: a pipe of one instance, opened here, would be
    // used up before the conversion writes to it.
    if (IsDevicePath(full)) {
        missingFolder_ = Folded(full);
        return;
    }
    const std::size_t separator = full.find_last_of(L'\\');
    std::wstring folder = full.substr(0, separator);
    // A drive's root keeps its separator: "C:" alone is the drive's current folder.
    if (!folder.empty() && folder.back() == L':')
        folder += L'\\';
    name_ = Folded(full.substr(separator + 1));
    folder_ = IdentityOf(folder);
    if (!folder_)
        missingFolder_ = Folded(folder);
    file_ = IdentityOf(full);
}
