/*
 * Skips a hole in the replacement: a temporary file is lengthened without writing, and a device is
 * given zeros.
 */
#include "FileReplacementState.h"

#include "StreamErrors.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr std::size_t ZerosSize = 256 * 1024;
const std::uint8_t Zeros[ZerosSize] = {};

}

// A device or pipe has no holes: it is given the zeros.
void TFileReplacement::Skip(std::int64_t size)
{
    State& s = *state_;
    if (!s.temporary_) {
        for (; size > 0; size -= static_cast<std::int64_t>(ZerosSize))
            s.WriteToDevice(Zeros, static_cast<std::size_t>(std::min<std::int64_t>(size, ZerosSize)));
        return;
    }
    const int file = s.temporary_->File().get();
    // Truncating to where the seek ends sets the length even when no data follows the hole.
    const off_t end = ::lseek(file, size, SEEK_CUR);
    if (end < 0 || ::ftruncate(file, end) != 0)
        throw EWriteError();
}
