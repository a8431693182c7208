/*
 * Copies each extended attribute readable at fromPath onto the open file, then removes from the
 * file each name that the source's list lacks. ReadGrowing asks a list's or value's size with an
 * empty buffer, then reads into a buffer of that size. Split cuts a list of names at its NUL
 * terminators. An attribute that cannot be read or set is passed over.
 */
#include "ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

// A value read whole, retried while it grows between asking its size and reading it.
template <typename Query>
bool ReadGrowing(std::vector<char>& buffer, Query query)
{
    // Three tries: if the value keeps growing between the size asked and the read, ERANGE each
    // time, this gives up with false.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = query(nullptr, 0);
        if (size < 0)
            return false;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = query(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

std::vector<std::string> Split(const std::vector<char>& names)
{
    std::vector<std::string> list;
    // Each name ends in a NUL, so the step is the name's length plus one. An empty list yields no
    // names.
    for (std::size_t at = 0; at < names.size(); at += list.back().size() + 1)
        list.emplace_back(&names[at]);
    return list;
}

}

void CopyExtendedAttributes(const std::string& fromPath, int toFile) noexcept
{
    try {
        std::vector<char> buffer;
        if (!ReadGrowing(buffer, [&](char* data, std::size_t size) { return ::listxattr(fromPath.c_str(), data, size); }))
            return;
        const std::vector<std::string> names = Split(buffer);
        std::vector<char> value;
        for (const std::string& name : names) {
            if (ReadGrowing(value, [&](char* data, std::size_t size) { return ::getxattr(fromPath.c_str(), name.c_str(), data, size); }))
                ::fsetxattr(toFile, name.c_str(), value.data(), value.size(), 0);
        }
        // The buffer is reused to list what the file holds now, after the copy.
        if (!ReadGrowing(buffer, [&](char* data, std::size_t size) { return ::flistxattr(toFile, data, size); }))
            return;
        for (const std::string& name : Split(buffer)) {
            if (std::find(names.begin(), names.end(), name) == names.end())
                ::fremovexattr(toFile, name.c_str());
        }
    } catch (...) {
        // Only memory for the names can fail here, and the attributes are a courtesy.
    }
}
