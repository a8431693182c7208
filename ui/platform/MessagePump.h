#pragma once

#include "Application.h"
#include "Pump.h"

#include <chrono>

// The conversion's pump in the window: between chunks it lets the window
// repaint and answer, at most every 10 ms, since a real dispatch costs
// microseconds even with nothing queued. A wait on a pipe or device that takes
// nothing is given up once the user has asked to end.
class TMessagePump final : public TPump {
public:
    explicit TMessagePump(TApplication& application) : application_(application) {}

    void operator()() override
    {
        if (std::chrono::steady_clock::now() - lastDispatch_ < DispatchInterval)
            return;
        application_.ProcessMessages();
        lastDispatch_ = std::chrono::steady_clock::now();
    }

    bool GiveUpWaiting() override
    {
        (*this)();
        return application_.Terminated();
    }

private:
    static constexpr std::chrono::milliseconds DispatchInterval{10};

    TApplication& application_;
    // Long ago: the first call dispatches whatever is queued.
    std::chrono::steady_clock::time_point lastDispatch_{};
};
