#pragma once

#include <string>

// What the best whole-file program must do at least: read into one buffer,
// write every byte of a second buffer in one pass, save that with the same
// atomic replacement. Both buffers are allocated and advised as well as any
// program could, so a ratio to it is the distance to the limit.
void Floor(const std::string& sourcePath, const std::string& destinationPath);
