#pragma once

#include "FileDescriptor.h"
#include "Pump.h"

// Closes the file on a thread of its own and calls the pump until it is
// closed. Dropping the last reference to a replaced file frees its storage,
// which takes tens of milliseconds per 256 MiB on tmpfs; a window must go on
// answering meanwhile.
void CloseWhilePumping(FileDescriptor file, TPump& PumpMessages);
