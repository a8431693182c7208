#pragma once

#include "FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// A file's new content, written where no one sees it and put in place of the
// old one by a single rename. Where the file system can hold a file with no
// name (O_TMPFILE), it is named only once whole: straight by the destination's
// name when that is free, else by a short hidden one renamed over the old file
// at once. Elsewhere it has a hidden name from the start, open to its owner
// alone. A hidden name is removed on failure and on every signal that ends the
// process by default; only SIGKILL can still leave one. Names are taken
// relative to the folder's descriptor, so a path near the system's limit is
// never lengthened. Failures throw EFCreateError naming pathForMessages.
class TTemporaryFile {
public:
    TTemporaryFile(int folder, const std::string& pathForMessages);
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    FileDescriptor& File() { return file_; }
    bool Unnamed() const noexcept { return name_.empty(); }

    // For a file that replaces none: the mode creating it would have given,
    // which a file made private while written did not get.
    void TakeCreationMode();
    // The mode to have once in place, where the file system keeps one.
    void TakeMode(mode_t mode);

    // Closes the written, synced content and gives it the name in the folder,
    // replacing what had it, or, with replace false, only where nothing has
    // it: false then when something has. EWriteError when closing reports a
    // failure.
    bool ReplaceName(const std::string& name, bool replace);

    // Removes the hidden name after a failure: what to tell where the system
    // refuses even that (an append-only folder), else nothing.
    std::string Remove();

private:
    void CreateNamed();
    void LinkUnnamed();
    // Tries short random names until create makes one that did not exist; false from it with errno set.
    template <typename Create>
    void TakeUniqueName(Create create);
    void Forget();

    int folder_;
    std::string pathForMessages_;
    FileDescriptor file_;
    // Empty while the file has no name.
    std::string name_;
    std::string procPath_;
};
