#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the file at path hold exactly these bytes. A regular file (or the target
// of a link to one) is replaced by renaming a fully written, synced temporary
// file over it, so a failure leaves the old content whole. Devices and pipes are
// written directly. Throws EFCreateError or EWriteError.
void ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);
