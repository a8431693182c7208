/*
 * Gives one shared pump that does nothing and never gives a wait up.
 */
#include "Pump.h"

namespace {

class TNoPump final : public TPump {
public:
    void operator()() override {}
    bool GiveUpWaiting() override { return false; }
};

}

TPump& NoPump()
{
    static TNoPump pump;
    return pump;
}

