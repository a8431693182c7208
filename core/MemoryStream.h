#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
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

    // The next count bytes (fewer at the end), to be used in place; the position moves past them.
    std::span<const std::uint8_t> ReadInPlace(std::int32_t count) noexcept
    {
        const std::int32_t available = size_ - position_;
        const std::int32_t taken = std::clamp(count, 0, available);
        const std::span<const std::uint8_t> view(memory_.get() + position_, static_cast<std::size_t>(taken));
        position_ += taken;
        return view;
    }

    // Room for count more bytes at the end, to be written in place; they count
    // as held from now on, and the position moves past them.
    std::span<std::uint8_t> AppendInPlace(std::int32_t count)
    {
        position_ = size_;
        if (count <= 0)
            return {};
        return {Extend(count), static_cast<std::size_t>(count)};
    }

    std::int32_t Write(const void* buffer, std::int32_t count)
    {
        if (count <= 0)
            return 0;
        std::memcpy(Extend(count), buffer, static_cast<std::size_t>(count));
        return count;
    }

private:
    // Room for count bytes at the position, which moves past them; where they start.
    std::uint8_t* Extend(std::int32_t count)
    {
        const std::int64_t end = std::int64_t{position_} + count;
        if (end > capacity_)
            Grow(end);
        std::uint8_t* start = memory_.get() + position_;
        position_ = static_cast<std::int32_t>(end);
        if (position_ > size_)
            size_ = position_;
        return start;
    }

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
