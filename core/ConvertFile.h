#pragma once

#include "MemoryStream.h"
#include "SwapPairs.h"

#include <memory>
#include <string>

// Load, swap and save in one call, for the callers that have nothing to do
// between the steps (the window's Go has: the pointer, the field read again).
template <typename Pump>
void ConvertFile(const std::string& sourcePath, const std::string& destinationPath, Pump&& PumpMessages)
{
    auto source = std::make_unique<TMemoryStream>();
    source->LoadFromFile(sourcePath);
    auto destination = std::make_unique<TMemoryStream>();
    SwapPairs(*source, *destination, PumpMessages);
    destination->SaveToFile(destinationPath);
}
