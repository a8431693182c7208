#pragma once

#include "FileDescriptor.h"
#include "SourceFile.h"

#include <sys/stat.h>

#include <utility>

struct TSourceFile::State {
    explicit State(FileDescriptor file) : file_(std::move(file)) {}

    // A writer is not kept out: a change is found, by the size and time it left, when the end is reached.
    void CheckUnchanged() const;

    FileDescriptor file_;
    struct stat opened_ {};
    // Only a plain file's changes can be told; a block device's and a kernel-made one's cannot.
    bool watched_ = false;
};
