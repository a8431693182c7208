/*
 * Helpers that write, read and generate test file content, and that turn a thrown exception into
 * its message for comparison.
 */
#include "TestFiles.h"

#include "FileReplacement.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The UTF-8 path as the system takes it: the same bytes on Linux, UTF-16 on
// Windows, where past 260 characters only the \\?\ form (with no forward
// slash) reaches a file.
std::filesystem::path FsPath(const std::string& utf8)
{
    // Built from a u8string, the bytes are read as UTF-8 rather than in the narrow code page.
    std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
#ifdef _WIN32
    if (path.is_absolute())
        path = L"\\\\?\\" + path.lexically_normal().make_preferred().native();
#endif
    return path;
}

}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so both a failed open and a short write throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void Save(const Bytes& bytes, const std::string& path)
{
    TFileReplacement destination(path);
    destination.Write(bytes.data(), bytes.size());
    destination.Commit();
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

std::string ErrorMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}
