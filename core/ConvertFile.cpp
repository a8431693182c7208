/*
 * Streams a source into its destination one chunk at a time, swapping each byte pair and passing
 * holes on as holes. ConvertFile is the single-file form, which commits its destination once every
 * pair has been written.
 */
#include "ConvertFile.h"

#include "ConversionBuffer.h"
#include "SwapBytes.h"

void SwapPairs(TSourceFile& source, TFileReplacement& destination, TPump& PumpMessages, const TConversionBuffer& buffer)
{
    for (;;) {
        // Zeros swapped are zeros: a hole needs no reading and no room.
        if (const std::int64_t hole = source.SkipHole(); hole > 0)
            destination.Skip(hole);
        const std::size_t wanted = source.DataAhead(buffer.Size());
        const std::size_t got = source.Read(buffer.Data(), wanted);
        SwapBytes(buffer.Data(), got);
        destination.Write(buffer.Data(), got);
        PumpMessages();
        // A read shorter than what was asked is the source's end; a full chunk goes round again.
        if (got < wanted)
            return;
    }
}

void ConvertFile(const std::string& sourcePath, const std::string& destinationPath, TPump& PumpMessages)
{
    TSourceFile source(sourcePath);
    TFileReplacement destination(destinationPath, PumpMessages);
    if (destination.WritesDirectly())
        CheckReadable(sourcePath, PumpMessages);
    SwapPairs(source, destination, PumpMessages, TConversionBuffer());
    destination.Commit();
}
