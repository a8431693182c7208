/*
 * Turns a UTF-8 path into its absolute UTF-8 form through UTF-16.
 */
#include "FullPath.h"

#include "WideText.h"

std::string FullPath(const std::string& path)
{
    return Utf8(FullPathName(Utf16(path)));
}
