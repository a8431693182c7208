#include "SourceFileState.h"

#include "StreamErrors.h"

#include <algorithm>
#include <windows.h>
#include <winioctl.h>

// Asked only of a file marked sparse, the one kind whose holes Windows keeps.
std::int64_t TSourceFile::SkipHole()
{
    if (read_ < dataEnd_)
        return 0;
    THandle& file = state_->file_;
    // At the end, the file let go of: nothing more to skip, and what is read next is the end.
    if (!file || read_ >= length_) {
        dataEnd_ = NoHole;
        return 0;
    }
    FILE_ALLOCATED_RANGE_BUFFER asked {};
    asked.FileOffset.QuadPart = read_;
    asked.Length.QuadPart = length_ - read_;
    // The first range is enough: the next is asked for when reading reaches its end.
    FILE_ALLOCATED_RANGE_BUFFER found {};
    DWORD returned = 0;
    if (!::DeviceIoControl(file.get(), FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, &found, sizeof found, &returned, nullptr)
        && ::GetLastError() != ERROR_MORE_DATA) {
        dataEnd_ = NoHole;
        return 0;
    }
    const bool any = returned >= sizeof found;
    const std::int64_t data = PairStart(any ? std::max(found.FileOffset.QuadPart, read_) : length_);
    DataEndsAt(data, any ? found.FileOffset.QuadPart + found.Length.QuadPart : -1);
    LARGE_INTEGER at {};
    at.QuadPart = data;
    if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN))
        throw EReadError();
    const std::int64_t skipped = data - read_;
    read_ = data;
    return skipped;
}
