#include "StreamErrors.h"

#include "FullPath.h"
#include "SystemText.h"

namespace {

// The system's text without the blanks, line ends and full stops that end it.
std::string SystemErrorText(int errorNumber)
{
    std::string text = SystemText(errorNumber);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string FileMessage(const char* what, const std::string& path, const std::string& reason)
{
    return std::string(what) + " \"" + FullPath(path) + "\". " + reason;
}

}

EFOpenError::EFOpenError(const std::string& path, int errorNumber)
    : EFileStreamError(FileMessage("Cannot open file", path, SystemErrorText(errorNumber)))
{
}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EFileStreamError(FileMessage("Cannot open file", path, reason))
{
}

EFCreateError::EFCreateError(const std::string& path, int errorNumber)
    : EFileStreamError(FileMessage("Cannot create file", path, SystemErrorText(errorNumber)))
{
}

EReadError::EReadError()
    : EFilerError("Stream read error")
{
}

EWriteError::EWriteError()
    : EFilerError("Stream write error")
{
}

void ThrowOutOfMemory()
{
    throw EStreamError("Out of memory while expanding memory stream");
}

std::string ErrorDisplayText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
