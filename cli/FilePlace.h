#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// Where a path leads when it is taken: two spellings of one file, through a
// link or "..", are the same place, and two files that merely read alike are not.
class TFilePlace {
public:
    explicit TFilePlace(const std::string& path);

    // The same folder as the system resolves it with the same last name, or
    // the same existing file.
    bool IsSame(const TFilePlace& other) const;

private:
    struct Identity {
        dev_t device;
        ino_t inode;
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> folder_;
    // The full path as text, where its folder cannot be found to be told apart otherwise.
    std::string missingFolder_;
    std::string name_;
    std::optional<Identity> file_;
};
