/*
 * Reads a file's length and its first two and last three bytes through the Windows API. It also
 * prints such ends readably when a test comparison fails.
 */
#include "FileEnds.h"

#include "WindowsTestSupport.h"

#include <iomanip>

namespace {

void PrintBytes(const Bytes& bytes, std::ostream& out)
{
    for (const std::uint8_t byte : bytes)
        out << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte) << std::dec;
}

}

void PrintTo(const Ends& ends, std::ostream* out)
{
    *out << ends.length << " bytes,";
    PrintBytes(ends.first, *out);
    *out << " ...";
    PrintBytes(ends.last, *out);
}

Ends FileEnds(const std::string& path)
{
    const HANDLE file = ::CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size {};
    ::GetFileSizeEx(file, &size);
    Ends ends{size.QuadPart, Bytes(2), Bytes(3)};
    // The last three bytes are read from size - 3. Each buffer is then cut to the count actually
    // read, so a short read leaves fewer bytes.
    for (auto [offset, bytes] : {std::pair{std::int64_t{0}, &ends.first}, std::pair{size.QuadPart - 3, &ends.last}}) {
        LARGE_INTEGER at {};
        at.QuadPart = offset;
        DWORD got = 0;
        ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        ::ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr);
        bytes->resize(got);
    }
    ::CloseHandle(file);
    return ends;
}
