/*
 * Closes a descriptor on a worker thread while the caller's thread pumps.
 */
#include "CloseWhilePumping.h"

#include <atomic>
#include <chrono>
#include <thread>

void CloseWhilePumping(FileDescriptor file, TPump& PumpMessages)
{
    if (!file)
        return;
    std::atomic<bool> closed{false};
    const std::jthread closer([&file, &closed] {
        file = FileDescriptor(-1);
        closed = true;
    });
    // Pumps about every millisecond until the close ends; the jthread joins as the function
    // returns.
    while (!closed) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
