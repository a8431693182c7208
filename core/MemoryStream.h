#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// A growable byte array with a size and a position, counted in signed 32 bits,
// so it holds at most 2^31 - 1 bytes. Every failure is an EStreamError.
class TMemoryStream {
public:
    static constexpr std::int64_t MaxSize = INT32_MAX;

    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    // Replaces the content with the whole file, read to its end; the position is
    // 0 afterwards. A file that ends before its reported length is EReadError.
    void LoadFromFile(const std::string& path);
    // Replaces the file with the whole content, only once all of it is written.
    void SaveToFile(const std::string& path) const;

    std::int64_t Size() const noexcept { return size_; }

    // Storage for at least this many bytes, so that writing up to it never reallocates.
    void Reserve(std::int64_t capacity);

    std::int32_t Read(void* buffer, std::int32_t count) noexcept
    {
        const std::int32_t available = size_ - position_;
        if (count > available)
            count = available;
        if (count <= 0)
            return 0;
        std::memcpy(buffer, memory_.get() + position_, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }

    std::int32_t Write(const void* buffer, std::int32_t count)
    {
        if (count <= 0)
            return 0;
        const std::int64_t end = std::int64_t{position_} + count;
        if (end > capacity_)
            Grow(end);
        std::memcpy(memory_.get() + position_, buffer, static_cast<std::size_t>(count));
        position_ = static_cast<std::int32_t>(end);
        if (position_ > size_)
            size_ = position_;
        return count;
    }

private:
    struct FreeMemory {
        void operator()(std::uint8_t* memory) const noexcept { std::free(memory); }
    };

    void ReadRest(int file);
    void Grow(std::int64_t needed);
    void Reallocate(std::int64_t capacity);

    std::unique_ptr<std::uint8_t, FreeMemory> memory_;
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    std::int32_t capacity_ = 0;
};
