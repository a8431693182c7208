#include "ConvertFile.h"

#include "ConversionBuffer.h"
#include "SwapBytes.h"

void SwapPairs(TSourceFile& source, TFileReplacement& destination, TPump& PumpMessages)
{
    const TConversionBuffer buffer;
    for (;;) {
        const std::size_t got = source.Read(buffer.Data(), buffer.Size());
        SwapBytes(buffer.Data(), got);
        destination.Write(buffer.Data(), got);
        PumpMessages();
        if (got < buffer.Size())
            return;
    }
}

void ConvertFile(const std::string& sourcePath, const std::string& destinationPath, TPump& PumpMessages)
{
    TSourceFile source(sourcePath);
    TFileReplacement destination(destinationPath, PumpMessages);
    if (destination.WritesDirectly())
        CheckReadable(sourcePath, PumpMessages);
    SwapPairs(source, destination, PumpMessages);
    destination.Commit();
}
