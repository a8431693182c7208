#include "SourceFile.h"

#include <algorithm>

std::size_t TSourceFile::DataAhead(std::size_t size) const noexcept
{
    if (dataEnd_ == NoHole)
        return size;
    return static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), dataEnd_ - read_));
}

std::int64_t TSourceFile::PairStart(std::int64_t data) const noexcept
{
    data = std::min(data, length_);
    return data < length_ ? data & ~std::int64_t{1} : data;
}

void TSourceFile::DataEndsAt(std::int64_t data, std::int64_t hole) noexcept
{
    // Beyond the length taken at the start there is nothing to leave out: a change is told at the end.
    // At least a pair each time, so that reading always comes forward.
    dataEnd_ = hole < 0 || hole >= length_ ? NoHole : std::max((hole + 1) & ~std::int64_t{1}, data + 2);
}
