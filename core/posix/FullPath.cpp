/*
 * Makes a path absolute and lexically normal; where absolute fails, the path is returned
 * unchanged.
 */
#include "FullPath.h"

#include <filesystem>

std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}
