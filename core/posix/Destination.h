#pragma once

#include "FileDescriptor.h"
#include "HeldFolders.h"

#include <string>
#include <sys/stat.h>

// Where a save to a path lands: the folder that holds the last name, and what
// that name holds now. Every link on the way, in a folder's place as in the
// last, is followed as the kernel's protected_symlinks rule would have it, so
// that in a sticky world-writable folder a link planted by another user cannot
// aim a save at someone else's file or folder. Each step is opened without
// following and then looked at, so that what was checked is what is used.
// Links under /proc (a process's descriptors and the like) are opened as the
// kernel resolves them, never read as text; a file reached so is found again
// by its name. A descriptor of the program's own that the program was not
// started with is no place to save to: EBADF. Throws EFCreateError naming
// path, with the system's own reason.
struct TDestination {
    // Opened O_PATH; none where the folder is one held (THeldFolders), whose descriptor heldFolder then is.
    FileDescriptor folder{-1};
    int heldFolder = -1;
    std::string name;
    // What name holds, opened O_PATH without following; closed when it holds nothing.
    FileDescriptor existing{-1};
    struct stat info {};
    // name is a link under /proc, to be opened through, not held.
    bool throughProc = false;

    int Folder() const noexcept { return folder ? folder.get() : heldFolder; }
};

TDestination ResolveDestination(const std::string& path);
// The same, from the folder held for the path's folder where there is one;
// else that folder is walked to and held, at most a few dozen at once.
TDestination ResolveDestination(const std::string& path, THeldFolders& held);

// The destination's folder as a descriptor of the caller's own, one held
// duplicated. Throws EFCreateError naming path.
FileDescriptor OwnFolder(TDestination& destination, const std::string& path);
