/*
 * Provides the Linux fixtures for the save tests: temporary folders removed with their contents,
 * sparse files, children whose exit code carries a check's result, and ways to narrow a process
 * (dropping to NobodyId, covering /proc with an empty tmpfs, seccomp filters that fail chosen
 * calls). TestFileSystem makes a 64 MiB image, formats it with a given command, attaches it to a
 * loop device and mounts it at folder/mnt in a private mount namespace, keeping a reason in
 * failure_ when a step fails. These changes last for the whole calling process, so the tests make
 * most of them inside InChild.
 */
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <linux/loop.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

TempFolder::TempFolder(const std::string& parent)
{
    // An empty parent means the system's temporary folder.
    const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string name = (base / "pairvane-test-XXXXXX").string();
    // mkdtemp rewrites the six X in the buffer with a unique suffix and creates the folder with
    // mode 0700, which is why name is a mutable string.
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = name;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing; whatever cannot be removed
    // stays.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that tests can compare against a fixed vector; hidden names are included, "." and
    // ".." are not.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteSparse(const std::string& path, std::int64_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The && chain skips the second write when the first fails. Length 10 gives 0A 0B at offsets 0
    // and 1, a hole from 2 to 6, and 01 02 03 at 7 to 9, for a size of exactly 10.
    const bool written = fd >= 0 && ::pwrite(fd, "\x0A\x0B", 2, 0) == 2 && ::pwrite(fd, "\x01\x02\x03", 3, length - 3) == 3;
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

int InChild(const std::function<int()>& action)
{
    const pid_t child = ::fork();
    // _exit skips atexit handlers and stdio flushing in the child; only the low 8 bits of the
    // action's result reach the parent.
    if (child == 0)
        ::_exit(action());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A normal exit returns its code, and death by a signal comes back negative, so SIGKILL gives
    // -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool BecomeNobody()
{
    // A process that is not root is reported as already unprivileged.
    if (::geteuid() != 0)
        return true;
    const gid_t groups[] = {NobodyId};
    // The groups and the gid must change before the uid, because once the uid is not root the
    // process may no longer change either.
    return ::setgroups(1, groups) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

bool HideProc()
{
    // The new namespace keeps both mounts in this process, and making the tree private stops the
    // tmpfs from propagating back to the host.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

namespace {

#if defined(__x86_64__)
// Compared against seccomp_data.arch; on any other architecture InstallFilter returns false.
constexpr std::uint32_t Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t Architecture = AUDIT_ARCH_AARCH64;
#endif

// Lets every call through but those that the checks, placed after the call's number is loaded, answer
// with errorNumber; they jump past the instruction after them to refuse.
bool InstallFilter(std::vector<sock_filter> checks, int errorNumber)
{
#if defined(__x86_64__) || defined(__aarch64__)
    // A call made under another architecture's ABI is allowed at once; otherwise the syscall
    // number is loaded for the checks. The final allow is followed by the refusal, so a check
    // jumping 1 past the allow refuses the call.
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    filter.insert(filter.end(), checks.begin(), checks.end());
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    // Only the low bits that SECCOMP_RET_DATA keeps reach the caller as errno.
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(errorNumber) & SECCOMP_RET_DATA)));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // no_new_privs lets a process without root install the filter; the filter cannot be removed
    // afterwards.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    static_cast<void>(checks);
    static_cast<void>(errorNumber);
    return false;
#endif
}

}

bool RefuseUnnamedFiles(int errorNumber)
{
    // O_TMPFILE carries O_DIRECTORY with it; the bit of its own is enough to tell it.
    constexpr std::uint32_t UnnamedBit = O_TMPFILE & ~O_DIRECTORY;
    // A call that is not openat jumps 2 to the allow. For openat the flags are loaded, and a set
    // bit jumps 1 past the allow to the refusal, so only openat calls that ask for an unnamed file
    // are refused.
    return InstallFilter({
                             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2),
                             // The flags' low word, which holds every open flag.
                             BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
                             BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UnnamedBit, 1, 0),
                         },
                         errorNumber);
}

bool RefuseModeChanges(int errorNumber)
{
    // fchmod jumps 2 and fchmodat jumps 1, and both land on the refusal; any other call reaches
    // the allow.
    return InstallFilter({
                             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fchmod, 2, 0),
                             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fchmodat, 1, 0),
                         },
                         errorNumber);
}

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH gives no folders and so an empty result.
    std::stringstream folders(path == nullptr ? "" : path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        // Empty entries are skipped rather than taken as the current folder, and the first
        // executable match in PATH order wins.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

// Runs the command with its output in log; whether it ended with status 0.
bool RunLogged(const std::vector<std::string>& command, const std::string& log)
{
    // The command must hold at least the program's name.
    const std::string program = FindProgram(command.front());
    if (program.empty())
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        // Append mode lets the output of the make and mount commands collect in one log. The
        // duplicated descriptors 1 and 2 lose O_CLOEXEC, so they survive the exec.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(127);
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal or any nonzero status, including 127 from a failed exec, counts as failure.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string LogText(const std::string& log)
{
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Trailing newlines are dropped so that the log ends a one-line failure_ text.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}

TestFileSystem::TestFileSystem(const std::string& folder, const std::vector<std::string>& makeCommand,
                               const std::vector<std::string>& mountCommand, const std::string& kernelType)
    : folder_(folder)
    , mountPoint_(folder + "/mnt")
{
    if (::geteuid() != 0)
        failure_ = "needs root to attach a loop device and mount";
    else if (!Make(makeCommand, mountCommand, kernelType) && failure_.empty())
        failure_ = "cannot make the file system here";
}

TestFileSystem::~TestFileSystem()
{
    // The loop device was set to autoclear, so once the unmount and this close drop the last
    // references, it detaches.
    if (mounted_)
        ::umount2(mountPoint_.c_str(), 0);
    if (loop_ >= 0)
        ::close(loop_);
}

bool TestFileSystem::Make(const std::vector<std::string>& makeCommand, const std::vector<std::string>& mountCommand,
                          const std::string& kernelType)
{
    for (const std::vector<std::string>* command : {&makeCommand, &mountCommand}) {
        // Both tools are checked before anything is made, so a missing one is reported by name. An
        // empty mountCommand means the kernel mounts kernelType directly.
        if (!command->empty() && FindProgram(command->front()).empty()) {
            failure_ = command->front() + " is not installed";
            return false;
        }
    }
    const std::string image = folder_ + "/image";
    const std::string control = folder_ + "/loop-control";
    const std::string device = folder_ + "/loop";
    const std::string log = folder_ + "/log";
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // 64 << 20 is 67108864 bytes, left sparse by ftruncate. The private namespace keeps the later
    // mount out of the host's view, and mkdir fails if mnt already exists.
    const bool ready = fd >= 0 && ::ftruncate(fd, 64 << 20) == 0 && ::unshare(CLONE_NEWNS) == 0
                       && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                       && ::mkdir(mountPoint_.c_str(), 0755) == 0;
    // errno is read here, before close can change it.
    if (!ready)
        failure_ = std::string("cannot set up a mount namespace: ") + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    if (!ready)
        return false;
    std::vector<std::string> make = makeCommand;
    make.push_back(image);
    if (!RunLogged(make, log)) {
        failure_ = make.front() + " failed: " + LogText(log);
        return false;
    }
    // The control node is made inside the folder, so nothing in /dev is needed.
    if (::mknod(control.c_str(), S_IFCHR | 0600, makedev(10, 237)) != 0)
        return false;
    const int controlFd = ::open(control.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    // Another test may take the free device first.
    for (int attempt = 0; attempt < 20 && loop_ < 0 && controlFd >= 0 && backing >= 0; ++attempt) {
        const int number = ::ioctl(controlFd, LOOP_CTL_GET_FREE);
        ::unlink(device.c_str());
        if (number < 0 || ::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, static_cast<unsigned>(number))) != 0)
            break;
        loop_ = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        loop_info64 info {};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        // If attaching fails, for example because another process took that number, the descriptor
        // is dropped and the loop asks for a free number again.
        if (loop_ >= 0 && (::ioctl(loop_, LOOP_SET_FD, backing) != 0 || ::ioctl(loop_, LOOP_SET_STATUS64, &info) != 0)) {
            ::close(loop_);
            loop_ = -1;
        }
    }
    if (controlFd >= 0)
        ::close(controlFd);
    if (backing >= 0)
        ::close(backing);
    if (loop_ < 0) {
        failure_ = "cannot attach a loop device here";
        return false;
    }
    if (mountCommand.empty()) {
        mounted_ = ::mount(device.c_str(), mountPoint_.c_str(), kernelType.c_str(), 0, nullptr) == 0;
        if (!mounted_)
            failure_ = "cannot mount " + kernelType + ": " + std::strerror(errno);
        return mounted_;
    }
    std::vector<std::string> mountIt = mountCommand;
    // The device and the mount point come after the given arguments.
    mountIt.push_back(device);
    mountIt.push_back(mountPoint_);
    mounted_ = RunLogged(mountIt, log);
    if (!mounted_)
        failure_ = mountIt.front() + " failed: " + LogText(log);
    return mounted_;
}
