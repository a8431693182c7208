#include "ExtendedAttributes.h"

#include <cerrno>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

// A value read whole, retried while it grows between asking its size and reading it.
template <typename Query>
bool ReadGrowing(std::vector<char>& buffer, Query query)
{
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

}

void CopyExtendedAttributes(int folder, const std::string& name, int toFile) noexcept
{
    try {
        // The folder's descriptor keeps the path short, however long the real one is.
        const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
        std::vector<char> names;
        if (!ReadGrowing(names, [&](char* data, std::size_t size) { return ::llistxattr(path.c_str(), data, size); }))
            return;
        std::vector<char> value;
        for (std::size_t at = 0; at < names.size(); at += std::char_traits<char>::length(&names[at]) + 1) {
            const char* attribute = &names[at];
            if (ReadGrowing(value, [&](char* data, std::size_t size) { return ::lgetxattr(path.c_str(), attribute, data, size); }))
                ::fsetxattr(toFile, attribute, value.data(), value.size(), 0);
        }
    } catch (...) {
        // Only memory for the names can fail here, and the attributes are a courtesy.
    }
}
