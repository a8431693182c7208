#pragma once

#include "FileReplacement.h"

#include <exception>
#include <vector>

// Commits each file as its Commit would, in the order given, with the same
// promise: no name takes new content before that content is on disk. Where
// the system can, the content of all is made durable together, then each is
// named, then each folder synced once; a single file takes its own Commit. A
// failure costs its own file alone. Gives what each threw, nothing for one put
// in place.
class TGroupCommit {
public:
    static std::vector<std::exception_ptr> Commit(const std::vector<TFileReplacement*>& files);
};
