#include "GroupCommit.h"

// Windows has no call that makes a volume's files durable together without
// an administrator's rights: each file is flushed on its own.
std::vector<std::exception_ptr> TGroupCommit::Commit(const std::vector<TFileReplacement*>& files)
{
    std::vector<std::exception_ptr> failures(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            files[i]->Commit();
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    return failures;
}

bool TFileReplacement::WaitsUnnamed() const noexcept
{
    return false;
}
