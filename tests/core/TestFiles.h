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
