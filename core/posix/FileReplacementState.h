#pragma once

#include "Destination.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "TemporaryFile.h"

#include <memory>
#include <string>
#include <sys/stat.h>

struct TFileReplacement::State {
    struct Folder {
        FileDescriptor descriptor;
        bool syncable;
    };

    State(const std::string& path, TPump& pump)
        : path_(path)
        , pump_(pump)
    {
    }

    // Takes what is at the path: true for a device or pipe, to be written directly.
    bool Open(TDestination destination);
    void WriteToDevice(const std::uint8_t* data, std::size_t size);
    // Commit in its steps: the content given what it keeps of the old file,
    // which returns the descriptor that must then reach the disk; and, once it
    // has, the rename. The folder is synced after that.
    int Seal();
    void Place();
    // Whether the folder held is still the one the path leads to, and the
    // file found there at the start is as it was.
    bool StillInPlace() const;
    // Runs a step that writes the new file: on its failure, the file's hidden
    // name is removed, or the failure says where it stays.
    template <typename Step>
    void RemovingOnFailure(Step step);

    std::string path_;
    TPump& pump_;
    Folder folder_{FileDescriptor(-1), false};
    std::string name_;
    bool exists_ = false;
    // The file to be replaced, held so that what is checked and kept is that file and not what a name leads to later.
    FileDescriptor old_{-1};
    struct stat existing_ {};
    FileDescriptor device_{-1};
    std::unique_ptr<TTemporaryFile> temporary_;
};
