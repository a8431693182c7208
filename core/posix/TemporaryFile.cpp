#include "TemporaryFile.h"

#include "StreamErrors.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr int MaxNameTries = 100;
constexpr std::array CleanupSignals{SIGINT, SIGTERM, SIGHUP};

// What the signal handler removes: plain data, since only async-signal-safe calls may use it.
volatile std::sig_atomic_t pendingFolder = -1;
char pendingName[32];
std::array<struct sigaction, CleanupSignals.size()> previousActions;

void RemovePendingAndDie(int signalNumber)
{
    if (pendingFolder >= 0)
        ::unlinkat(pendingFolder, pendingName, 0);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Removes the named temporary if a signal ends the process while it exists.
// Signals the program ignores stay ignored.
void GuardName(int folder, const std::string& name)
{
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pendingFolder = folder;
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < CleanupSignals.size(); ++i) {
        ::sigaction(CleanupSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_DFL)
            ::sigaction(CleanupSignals[i], &action, nullptr);
    }
}

void Unguard()
{
    for (std::size_t i = 0; i < CleanupSignals.size(); ++i) {
        if (previousActions[i].sa_handler == SIG_DFL)
            ::sigaction(CleanupSignals[i], &previousActions[i], nullptr);
    }
    pendingFolder = -1;
}

// Short and fixed in length, whatever the name it will replace.
std::string UniqueName()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 8> random {};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        const auto seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&random));
        for (std::size_t i = 0; i < random.size(); ++i)
            random[i] = static_cast<unsigned char>(seed >> (i * 3));
    }
    std::string name = ".pairvane-";
    for (const unsigned char byte : random)
        name += Letters[byte % (sizeof Letters - 1)];
    return name;
}

}

TTemporaryFile::TTemporaryFile(int folder, const std::string& pathForMessages)
    : folder_(folder)
    , pathForMessages_(pathForMessages)
    , file_(-1)
{
    // Naming an unnamed file later goes through /proc, which a bare chroot may lack.
    if (::access("/proc/self/fd", X_OK) == 0) {
        file_ = FileDescriptor(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (file_) {
            procPath_ = "/proc/self/fd/" + std::to_string(file_.get());
            return;
        }
        // Only these say that the file system has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR)
            throw EFCreateError(pathForMessages_, errno);
    }
    CreateNamed();
}

TTemporaryFile::~TTemporaryFile()
{
    if (!name_.empty()) {
        ::unlinkat(folder_, name_.c_str(), 0);
        Forget();
    }
}

void TTemporaryFile::CreateNamed()
{
    TakeUniqueName([this](const std::string& name) {
        file_ = FileDescriptor(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        return static_cast<bool>(file_);
    });
}

// The content is whole and synced by now; a name is what it still lacks.
void TTemporaryFile::LinkUnnamed()
{
    TakeUniqueName([this](const std::string& name) {
        return ::linkat(AT_FDCWD, procPath_.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

template <typename Create>
void TTemporaryFile::TakeUniqueName(Create create)
{
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        const std::string name = UniqueName();
        // Guarded before it exists, so that no moment leaves it unguarded.
        GuardName(folder_, name);
        if (create(name)) {
            name_ = name;
            return;
        }
        const int error = errno;
        Unguard();
        if (error != EEXIST)
            throw EFCreateError(pathForMessages_, error);
    }
    throw EFCreateError(pathForMessages_, EEXIST);
}

void TTemporaryFile::ReplaceName(const std::string& name)
{
    if (name_.empty())
        LinkUnnamed();
    if (!file_.Close())
        throw EWriteError();
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0)
        throw EFCreateError(pathForMessages_, errno);
    Forget();
}

void TTemporaryFile::Forget()
{
    name_.clear();
    Unguard();
}
