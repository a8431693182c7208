#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the file at path hold exactly these bytes. A regular file (or the target
// of a link to one) is only ever replaced by renaming a fully written, synced
// file over it, keeping the old one's mode, group and extended attributes; so a
// failure leaves the old content whole, and a file the user may not write is
// refused. Devices and pipes, which hold no content to lose, are written
// directly. Throws EFCreateError or EWriteError.
void ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);
