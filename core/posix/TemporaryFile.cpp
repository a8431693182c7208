#include "TemporaryFile.h"

#include "StreamErrors.h"
#include "SystemText.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr int MaxNameTries = 100;
// Every signal whose default ends the process, but SIGKILL and SIGSTOP which cannot be caught; the
// faults too, since their handler returns to the fault and dies by it then.
constexpr std::array CleanupSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                    SIGPROF, SIGPIPE, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR, SIGSYS, SIGTRAP,
                                    SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSTKFLT};

template <typename Action>
void ForEachCleanupSignal(Action action)
{
    for (const int signalNumber : CleanupSignals)
        action(signalNumber);
    // The real-time ones end the process too; those below SIGRTMIN are the C library's own.
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        action(signalNumber);
}

// What the signal handler removes: plain data, since only async-signal-safe calls may use it.
volatile std::sig_atomic_t pendingFolder = -1;
char pendingName[32];
std::array<struct sigaction, NSIG> previousActions;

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
    // A second signal must not end the process before the first one's removal.
    sigfillset(&action.sa_mask);
    ForEachCleanupSignal([&](int signalNumber) {
        ::sigaction(signalNumber, nullptr, &previousActions[static_cast<std::size_t>(signalNumber)]);
        if (previousActions[static_cast<std::size_t>(signalNumber)].sa_handler == SIG_DFL)
            ::sigaction(signalNumber, &action, nullptr);
    });
}

void Unguard()
{
    ForEachCleanupSignal([](int signalNumber) {
        const struct sigaction& previous = previousActions[static_cast<std::size_t>(signalNumber)];
        if (previous.sa_handler == SIG_DFL)
            ::sigaction(signalNumber, &previous, nullptr);
    });
    pendingFolder = -1;
}

// Without changing it, where /proc shows it; else as umask() gives it, which may race with another
// thread creating a file in the instant it is changed.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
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
        // Others may read it once it is whole and has the old file's mode, not while it is written.
        file_ = FileDescriptor(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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

void TTemporaryFile::TakeCreationMode()
{
    if (procPath_.empty())
        TakeMode(0666 & ~CurrentUmask());
}

// FAT and exFAT keep no mode: through FUSE (fusefat) a change of it is
// ENOSYS or EOPNOTSUPP, and the kernel's vfat refuses with EPERM any mode but
// the one its mount gives all files, keeping only whether a file may be
// written (its read-only flag). The file is the program's own, just made, so
// such a refusal protects nothing as long as that much already shows.
void TTemporaryFile::TakeMode(mode_t mode)
{
    if (::fchmod(file_.get(), mode) == 0)
        return;
    const int error = errno;
    struct stat shown {};
    const bool keepsNoMode = error == ENOSYS || error == EOPNOTSUPP
                             || (error == EPERM && ::fstat(file_.get(), &shown) == 0 && (shown.st_mode & S_IWUSR) == (mode & S_IWUSR));
    if (!keepsNoMode)
        throw EFCreateError(pathForMessages_, error);
}

std::string TTemporaryFile::Remove()
{
    if (name_.empty())
        return {};
    const std::string name = name_;
    const bool removed = ::unlinkat(folder_, name.c_str(), 0) == 0 || errno == ENOENT;
    const int error = errno;
    Forget();
    if (removed)
        return {};
    std::error_code unknown;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder_), unknown);
    const std::string shown = unknown ? name : (folder / name).string();
    return "The new file is left as \"" + shown + "\", which could not be removed: " + SystemReason(error) + ".";
}

bool TTemporaryFile::ReplaceName(const std::string& name, bool replace)
{
    if (name_.empty()) {
        // Where nothing has the name yet, taking it at once leaves no hidden name for a kill to strand.
        if (::linkat(AT_FDCWD, procPath_.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (!file_.Close())
                throw EWriteError(errno);
            return true;
        }
        if (errno != EEXIST)
            throw EFCreateError(pathForMessages_, errno);
        if (!replace)
            return false;
        LinkUnnamed();
    }
    if (!file_.Close())
        throw EWriteError(errno);
    if (!replace) {
        if (::renameat2(folder_, name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0) {
            Forget();
            return true;
        }
        if (errno == EEXIST)
            return false;
        // File systems that cannot refuse to replace say EINVAL; the name was free an instant ago.
        if (errno != EINVAL)
            throw EFCreateError(pathForMessages_, errno);
    }
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0)
        throw EFCreateError(pathForMessages_, errno);
    Forget();
    return true;
}

void TTemporaryFile::Forget()
{
    name_.clear();
    Unguard();
}
