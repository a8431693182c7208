#pragma once

#include <string>

// Gives the open file the extended attributes (POSIX ACLs among them) of the
// file at fromPath, and takes away those it has that the old one lacks, such
// as an access list inherited from its folder's default one. What the file
// system or the user's rights refuse is left as it is; when the old file's
// list cannot be read, nothing is changed.
void CopyExtendedAttributes(const std::string& fromPath, int toFile) noexcept;
