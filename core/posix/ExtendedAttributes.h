#pragma once

#include <string>

// Copies what it can of the extended attributes (POSIX ACLs among them) of the
// file name in folder to the open file; those the file system or the user's
// rights refuse are left out.
void CopyExtendedAttributes(int folder, const std::string& name, int toFile) noexcept;
