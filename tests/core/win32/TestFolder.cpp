#include "TestFiles.h"
#include "WindowsTestSupport.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <winioctl.h>

std::wstring TestWide(const std::string& utf8)
{
    // The first call has no buffer and returns the length in UTF-16 units; the second fills a
    // string of exactly that size. Empty input gives 0 and an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string TestUtf8(const std::wstring& wide)
{
    // The same two-pass sizing as TestWide, counted in UTF-8 bytes.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text, length);
    ::LocalFree(text);
    // Trailing spaces, CR/LF and dots are cut, so a text ending ".\r\n" ends at its last word.
    while (!message.empty() && (message.back() <= L' ' || message.back() == L'.'))
        message.pop_back();
    return TestUtf8(message);
}

std::string FullPathOf(const std::string& path)
{
    // 32768 wide characters is the longest path Windows handles, so the buffer holds any result.
    wchar_t full[32768];
    const DWORD length = ::GetFullPathNameW(TestWide(path).c_str(), 32768, full, nullptr);
    return TestUtf8(std::wstring(full, length));
}

std::wstring LongForm(const std::string& path)
{
    return L"\\\\?\\" + TestWide(FullPathOf(path));
}

TempFolder::TempFolder(const std::string& parent)
{
    wchar_t temporary[MAX_PATH + 1];
    // GetTempPathW's result already ends in a backslash; only a given parent needs one added.
    const std::wstring base = parent.empty() ? std::wstring(temporary, ::GetTempPathW(MAX_PATH + 1, temporary))
                                             : TestWide(parent) + L"\\";
    std::mt19937 random(std::random_device{}());
    // CreateDirectoryW fails when the name exists, so a clash just draws another number; after 100
    // failed tries it gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = base + L"pairvane-test-" + std::to_wstring(random());
        if (::CreateDirectoryW(name.c_str(), nullptr)) {
            path_ = TestUtf8(name);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

namespace {

// In the \\?\ form throughout, which std::filesystem does not keep past 260
// characters; read-only files too, which Windows deletes only once writable.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A reparse point is removed as itself and never followed, so nothing outside the tree
            // is touched. A directory link fails DeleteFileW and falls through to
            // RemoveDirectoryW.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path);
            else if (!::DeleteFileW(path.c_str()))
                ::RemoveDirectoryW(path.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}

TempFolder::~TempFolder()
{
    RemoveTree(LongForm(path_));
}

// Marked sparse where the file system can hold it so (NTFS), so that the zeros
// between take no room; under Wine the Linux file is sparse as it is.
void WriteSparse(const std::string& path, std::int64_t length)
{
    // CREATE_ALWAYS truncates a file that already exists.
    const HANDLE file = ::CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write " + path);
    DWORD returned = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    const auto writeAt = [file](std::int64_t offset, const char* bytes, DWORD size) {
        LARGE_INTEGER at {};
        at.QuadPart = offset;
        DWORD put = 0;
        return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::WriteFile(file, bytes, size, &put, nullptr) && put == size;
    };
    // The write at length - 3 sets the file size to exactly length. For length 10, bytes 0A 0B sit
    // at offsets 0-1, 01 02 03 at offsets 7-9, and the zeros lie between.
    const bool written = writeAt(0, "\x0A\x0B", 2) && writeAt(length - 3, "\x01\x02\x03", 3);
    ::CloseHandle(file);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

// The entry names without . and .., sorted by their UTF-8 bytes. A folder that cannot be listed
// gives an empty vector.
std::vector<std::string> Names(const std::string& folder)
{
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &found);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(TestUtf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}
