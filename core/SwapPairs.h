#pragma once

#include "MemoryStream.h"
#include "SwapBytes.h"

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

// Any other callable may do something on every call: none of them is idle.
template <typename Pump>
std::int64_t IdleCalls(Pump& pump)
{
    if constexpr (IdleCountingPump<Pump>)
        return pump.IdleCalls();
    else
        return 0;
}

template <typename Pump>
void SkipIdleCalls(Pump& pump, std::int64_t calls)
{
    if constexpr (IdleCountingPump<Pump>)
        pump.SkipIdleCalls(calls);
}

// Straight from the source's memory into the destination's.
inline void SwapRun(TMemoryStream& source, TMemoryStream& destination, std::int64_t pairs)
{
    const auto bytes = static_cast<std::int32_t>(std::min<std::int64_t>(pairs * 2, TMemoryStream::MaxSize));
    const auto from = source.ReadInPlace(bytes);
    const auto to = destination.AppendInPlace(static_cast<std::int32_t>(from.size()));
    SwapBytes(to.data(), from.data(), from.size());
}

}

// Appends the source's bytes to the destination with the two bytes of every pair
// exchanged, calling PumpMessages once before each pair. A lone last byte is
// copied as it is, so the destination always has the source's length.
template <typename Pump>
void SwapPairs(TMemoryStream& source, TMemoryStream& destination, Pump&& PumpMessages)
{
    using namespace swap_pairs_detail;
    destination.Reserve(source.Size());
    // 64 bits: a 32-bit count would overflow past the last pair of a 2^31 - 1 byte source.
    for (std::int64_t step = 0; step < source.Size();) {
        PumpMessages();
        const std::int64_t pairsLeft = (source.Size() - step + 1) / 2;
        const std::int64_t pairs = std::clamp<std::int64_t>(IdleCalls(PumpMessages), 0, pairsLeft - 1) + 1;
        SkipIdleCalls(PumpMessages, pairs - 1);
        SwapRun(source, destination, pairs);
        step += 2 * pairs;
    }
}
