#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fresh folder for one test, removed with everything in it afterwards: in
// the system's temporary folder, or in the parent given.
class TempFolder {
public:
    explicit TempFolder(const std::string& parent = "");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
// Through the conversion's own save, as the program saves.
void Save(const Bytes& bytes, const std::string& path);
Bytes ReadBytes(const std::string& path);
Bytes Pattern(std::size_t size);
// A sparse file of that length, at least 5, holding 0A 0B at its start and 01 02 03 at its end.
void WriteSparse(const std::string& path, std::int64_t length);

// The message of what the action threw, or "no error".
std::string ErrorMessage(const std::function<void()>& action);

std::vector<std::string> Names(const std::string& folder);

// Runs the action in a forked child and gives its exit code, or -signal.
int InChild(const std::function<int()>& action);

// For a child: drops root to the unprivileged user nobody; false when that fails.
bool BecomeNobody();
constexpr unsigned NobodyId = 65534;

bool IsRoot();

// For a child: makes /proc empty in a mount namespace of its own, as in a bare
// chroot, where an unnamed file cannot be given a name; false when that fails.
bool HideProc();

// For a child: every open of an unnamed file (O_TMPFILE) fails with
// errorNumber from now on, as on a file system or kernel without them; false
// when that fails.
bool RefuseUnnamedFiles(int errorNumber);

// For a child: every change of a file's mode (fchmod, chmod) fails with
// errorNumber from now on, as on a file system that keeps none; false when
// that fails.
bool RefuseModeChanges(int errorNumber);

// The program by that name on PATH, or an empty string.
std::string FindProgram(const std::string& name);

// For a child, as root: a file system of its own in a mount namespace of its
// own, made by the command (given the image's device last) on a loop device
// over a sparse image in folder, and mounted at folder/mnt by mountCommand
// (given the device and the mount point last), or by the kernel when that is
// empty and kernelType is set. Why it cannot be made is in Failure().
class TestFileSystem {
public:
    TestFileSystem(const std::string& folder, const std::vector<std::string>& makeCommand,
                   const std::vector<std::string>& mountCommand, const std::string& kernelType = {});
    ~TestFileSystem();
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;

    const std::string& Failure() const { return failure_; }
    const std::string& MountPoint() const { return mountPoint_; }

private:
    bool Make(const std::vector<std::string>& makeCommand, const std::vector<std::string>& mountCommand,
              const std::string& kernelType);

    std::string folder_;
    std::string mountPoint_;
    std::string failure_;
    bool mounted_ = false;
    int loop_ = -1;
};
