#include "StreamErrors.h"

#include "FullPath.h"
#include "SystemText.h"

namespace {

std::string FileMessage(const char* what, const std::string& path, const std::string& reason)
{
    return std::string(what) + " \"" + FullPath(path) + "\". " + reason;
}

}

EFOpenError::EFOpenError(const std::string& path, int errorNumber)
    : EFileStreamError(FileMessage("Cannot open file", path, SystemReason(errorNumber)))
{
}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EFileStreamError(FileMessage("Cannot open file", path, reason))
{
}

EFCreateError::EFCreateError(const std::string& path, int errorNumber)
    : EFileStreamError(FileMessage("Cannot create file", path, SystemReason(errorNumber)))
{
}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EFileStreamError(FileMessage("Cannot create file", path, reason))
{
}

EReadError::EReadError()
    : EFilerError("Stream read error")
{
}

EReadError::EReadError(const std::string& cause)
    : EFilerError("Stream read error: " + cause)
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
