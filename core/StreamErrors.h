#pragma once

#include <stdexcept>
#include <string>

// Every failure of reading a source, of the conversion's buffer, or of saving is one of these.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    EFOpenError(const std::string& path, int errorNumber);
    EFOpenError(const std::string& path, const std::string& reason);
};

class EFCreateError : public EFileStreamError {
public:
    EFCreateError(const std::string& path, int errorNumber);
    EFCreateError(const std::string& path, const std::string& reason);
    // The failure with a sentence of its own added, such as what it left behind.
    EFCreateError(const EFCreateError& failure, const std::string& note);
};

class EFilerError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EReadError : public EFilerError {
public:
    EReadError();
    // With the cause added, where it is known and not the system's.
    explicit EReadError(const std::string& cause);
};

class EWriteError : public EFilerError {
public:
    // A write given up, with no reason of the system's.
    EWriteError();
    // With the system's reason: errno's, or GetLastError()'s on Windows.
    explicit EWriteError(int errorNumber);
    EWriteError(const EWriteError& failure, const std::string& note);
};

[[noreturn]] void ThrowOutOfMemory();

// A failure's message as it is shown to the user, in the window or on a
// terminal: with a full stop added when its last byte sorts after one.
std::string ErrorDisplayText(const std::string& message);
