#pragma once

#include "Handle.h"
#include "SourceFile.h"

#include <utility>

struct TSourceFile::State {
    explicit State(THandle file) : file_(std::move(file)) {}

    // Let go once the end is reached, so that a conversion in place can rename over it.
    THandle file_;
};
