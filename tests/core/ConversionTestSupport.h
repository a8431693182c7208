#pragma once

#include "ConversionBuffer.h"
#include "Pump.h"
#include "TestFiles.h"

#include <functional>
#include <utility>

inline constexpr std::size_t Chunk = TConversionBuffer::ChunkSize;

// The two bytes of every pair exchanged, a lone last byte kept: the plain definition.
inline Bytes Swapped(Bytes bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Calls an action of the test's on each call; never gives a wait up.
class TestPump final : public TPump {
public:
    explicit TestPump(std::function<void()> onCall = [] {}) : onCall_(std::move(onCall)) {}
    void operator()() override
    {
        ++calls;
        onCall_();
    }
    bool GiveUpWaiting() override { return false; }
    int calls = 0;

private:
    std::function<void()> onCall_;
};

// Nothing is due between chunks; a wait on a pipe or device is given up at its third slice.
class GivingUpPump final : public TPump {
public:
    void operator()() override {}
    bool GiveUpWaiting() override { return ++waits == 3; }
    int waits = 0;
};
