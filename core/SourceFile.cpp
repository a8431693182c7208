/*
 * Reads the file through in buffer-sized chunks and drops them, pumping between chunks, until a
 * short read.
 */
#include "SourceFile.h"

#include "ConversionBuffer.h"

void CheckReadable(const std::string& path, TPump& PumpMessages)
{
    TSourceFile source(path);
    const TConversionBuffer buffer;
    while (source.Read(buffer.Data(), buffer.Size()) == buffer.Size())
        PumpMessages();
}
