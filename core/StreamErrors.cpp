/*
 * Builds the stream errors' messages: file errors name the full path and a reason, either the
 * system's words for an error number or a given text. Read and write errors carry a fixed prefix,
 * and a note follows an earlier failure's shown text.
 */
#include "StreamErrors.h"

#include "FullPath.h"
#include "SystemText.h"

namespace {

std::string WithNote(const std::exception& failure, const std::string& note)
{
    // The earlier message gets its full stop first, so the note reads as a sentence of its own.
    return ErrorDisplayText(failure.what()) + " " + note;
}

std::string FileMessage(const char* what, const std::string& path, const std::string& reason)
{
    // With path a.bin in /tmp and reason "Is a directory": Cannot open file "/tmp/a.bin". Is a
    // directory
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

EFCreateError::EFCreateError(const EFCreateError& failure, const std::string& note)
    : EFileStreamError(WithNote(failure, note))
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

EWriteError::EWriteError(int errorNumber)
    : EFilerError("Stream write error: " + SystemReason(errorNumber))
{
}

EWriteError::EWriteError(const EWriteError& failure, const std::string& note)
    : EFilerError(WithNote(failure, note))
{
}

void ThrowOutOfMemory()
{
    throw EStreamError("Out of memory while expanding memory stream");
}

std::string ErrorDisplayText(const std::string& message)
{
    // Empty text stays empty; text ending in a letter or digit, such as "denied", becomes
    // "denied.", while one ending in "." or a blank is kept.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
