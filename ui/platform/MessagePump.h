#pragma once

#include "Application.h"

#include <chrono>
#include <cstdint>

// The per-pair callback of a conversion: it lets the window repaint and answer
// about every 10 ms. A real dispatch costs microseconds even with nothing queued,
// so between clock reads, a few thousand calls apart, a call only counts down.
class TMessagePump {
public:
    explicit TMessagePump(TApplication& application) : application_(application) {}

    void operator()()
    {
        if (--countdown_ == 0)
            DispatchWhenDue();
    }

    // The calls before the next clock read do nothing and may be skipped in bulk.
    std::int64_t IdleCalls() const { return countdown_ - 1; }
    void SkipIdleCalls(std::int64_t calls) { countdown_ -= calls; }

private:
    static constexpr std::int64_t CallsPerClockRead = 4096;
    static constexpr std::chrono::milliseconds DispatchInterval{10};

    void DispatchWhenDue()
    {
        countdown_ = CallsPerClockRead;
        if (std::chrono::steady_clock::now() - lastDispatch_ < DispatchInterval)
            return;
        application_.ProcessMessages();
        lastDispatch_ = std::chrono::steady_clock::now();
    }

    TApplication& application_;
    std::int64_t countdown_ = 1;
    // Long ago: the first pair dispatches whatever is queued.
    std::chrono::steady_clock::time_point lastDispatch_{};
};
