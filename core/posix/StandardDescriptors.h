#pragma once

// Notes which descriptors the program was started with, then gives each of
// descriptors 0, 1 and 2 that it was started without a stand-in that reads
// and writes nothing (a path-only descriptor, which fails both as a closed one
// does), so that no file the program opens takes its number and is then
// written as standard output. Called first in main, before anything is opened;
// a program started from this one inherits the stand-ins.
void ReserveStandardDescriptors() noexcept;

// Whether descriptor fd was given to the program when it started, as
// /dev/stdout, /dev/fd/N and /proc/self/fd/N name it: any other of that number
// is the program's own (its source, a library's file) and no place to write.
// Where the program noted none, any open descriptor but a stand-in counts.
bool GivenAtStart(int fd) noexcept;
