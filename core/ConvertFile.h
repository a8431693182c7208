#pragma once

#include "ConversionBuffer.h"
#include "FileReplacement.h"
#include "Pump.h"
#include "SourceFile.h"

#include <string>

// Streams the source into the destination through the caller's buffer, the
// two bytes of every pair exchanged and a lone last byte kept, so the
// destination always has the source's length; the source's holes stay holes.
// PumpMessages is called between chunks. The destination is left to its
// caller to commit.
void SwapPairs(TSourceFile& source, TFileReplacement& destination, TPump& PumpMessages, const TConversionBuffer& buffer);

// Opens both, swaps and puts the destination in place: a failure anywhere
// leaves the old destination whole. A device or pipe as destination is written
// only once the source has been read through, so that a source that cannot be
// read writes nothing there either.
void ConvertFile(const std::string& sourcePath, const std::string& destinationPath, TPump& PumpMessages = NoPump());
