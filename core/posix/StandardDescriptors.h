#pragma once

// Gives each of descriptors 0, 1 and 2 that the program was started without a
// stand-in that reads and writes nothing (a path-only descriptor, which fails
// both as a closed one does), so that no file the program opens takes its
// number and is then written as standard output. Called first in main; a
// program started from this one inherits the stand-ins.
void ReserveStandardDescriptors() noexcept;

// Whether standard descriptor fd was closed when the program, or the one that
// started it, began: /dev/stdout and its kin name no file then.
bool ClosedAtStart(int fd) noexcept;
