#pragma once

#include "MemoryStream.h"

#include <algorithm>
#include <concepts>
#include <cstdint>

// A pump that knows how many of its next calls will do nothing at all. Making
// those calls or not is the same to it, so a whole run of pairs can go by in
// bulk between the calls that matter.
template <typename Pump>
concept IdleCountingPump = requires(Pump& pump, std::int64_t calls) {
    { pump.IdleCalls() } -> std::convertible_to<std::int64_t>;
    pump.SkipIdleCalls(calls);
};

namespace swap_pairs_detail {

inline void SwapRun(TMemoryStream& source, TMemoryStream& destination, std::int64_t pairs)
{
    constexpr std::int64_t ChunkBytes = 64 * 1024;
    std::uint8_t chunk[ChunkBytes];
    while (pairs > 0) {
        const auto wanted = static_cast<std::int32_t>(std::min(pairs * 2, ChunkBytes));
        const std::int32_t got = source.Read(chunk, wanted);
        for (std::int32_t i = 0; i + 1 < got; i += 2)
            std::swap(chunk[i], chunk[i + 1]);
        destination.Write(chunk, got);
        pairs -= wanted / 2;
    }
}

}

// Appends the source's bytes to the destination with the two bytes of every pair
// exchanged, calling PumpMessages once before each pair. A lone last byte is
// copied as it is, so the destination always has the source's length.
template <typename Pump>
void SwapPairs(TMemoryStream& source, TMemoryStream& destination, Pump&& PumpMessages)
{
    destination.Reserve(source.Size());
    // 64 bits: a 32-bit count would overflow past the last pair of a 2^31 - 1 byte source.
    std::int64_t step = 0;
    if constexpr (IdleCountingPump<Pump>) {
        while (step < source.Size()) {
            PumpMessages();
            const std::int64_t pairsLeft = (source.Size() - step + 1) / 2;
            const std::int64_t pairs = std::clamp<std::int64_t>(PumpMessages.IdleCalls(), 0, pairsLeft - 1) + 1;
            PumpMessages.SkipIdleCalls(pairs - 1);
            swap_pairs_detail::SwapRun(source, destination, pairs);
            step += 2 * pairs;
        }
    } else {
        std::uint8_t first = 0;
        std::uint8_t second = 0;
        for (; step < source.Size(); step += 2) {
            PumpMessages();
            source.Read(&first, 1);
            if (source.Read(&second, 1) == 1)
                destination.Write(&second, 1);
            destination.Write(&first, 1);
        }
    }
}
