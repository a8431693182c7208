#include "SourceFileState.h"

#include "StreamErrors.h"

#include <cerrno>
#include <unistd.h>

std::int64_t TSourceFile::SkipHole()
{
    if (read_ < dataEnd_)
        return 0;
    const int file = state_->file_.get();
    off_t data = ::lseek(file, read_, SEEK_DATA);
    if (data < 0) {
        // ENXIO: a hole to the end. Anything else: the file system tells no holes, all is data.
        if (errno != ENXIO) {
            dataEnd_ = NoHole;
            return 0;
        }
        data = length_;
    }
    data = PairStart(data);
    DataEndsAt(data, data < length_ ? ::lseek(file, data, SEEK_HOLE) : -1);
    if (::lseek(file, data, SEEK_SET) != data)
        throw EReadError();
    const std::int64_t skipped = data - read_;
    read_ = data;
    return skipped;
}
