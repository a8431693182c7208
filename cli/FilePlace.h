#pragma once

#include "HeldFolders.h"

#include <cstdint>
#include <optional>
#include <string>

// Where a path leads when it is taken: two spellings of one file, through a
// link or "..", are the same place, and two files that merely read alike are not.
class TFilePlace {
public:
    // Folders already found for other paths are not walked to again.
    TFilePlace(const std::string& path, THeldFolders& held);

    // The same folder as the system resolves it with the same last name, or
    // the same existing file.
    bool IsSame(const TFilePlace& other) const
    {
        if (file_ && other.file_ && *file_ == *other.file_)
            return true;
        return folder_ == other.folder_ && missingFolder_ == other.missingFolder_ && name_ == other.name_;
    }

    // A file or folder as the system tells one from another: its device (or
    // volume) and its number there.
    struct Identity {
        std::uint64_t device;
        std::uint64_t file;
        bool operator==(const Identity&) const = default;
    };

private:
    std::optional<Identity> folder_;
    // The full path as text, where its folder cannot be found to be told apart otherwise.
    std::string missingFolder_;
    // As the system compares names: on Windows without regard to case.
    std::string name_;
    std::optional<Identity> file_;
};
