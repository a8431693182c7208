#pragma once

// What a conversion lets its caller do while it runs: a window repaints and
// answers through it.
class TPump {
public:
    // Between chunks; whether anything is due is the pump's own affair.
    virtual void operator()() = 0;
    // Every few milliseconds while a pipe or device takes nothing: true gives the wait up.
    virtual bool GiveUpWaiting() = 0;

protected:
    ~TPump() = default;
};

// For callers with nothing to keep live: nothing is due, and a wait lasts as long as it must.
TPump& NoPump();
