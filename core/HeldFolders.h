#pragma once

#include <memory>

// The folders that earlier paths led to, each found by the walk a save makes
// and then held: a later path in the same folder (spelled the same up to its
// last name) is followed from it by its last name alone, under the same rules.
// A folder moved away meanwhile is not seen through it, so it is held for a
// short run only (a group of a batch, a command's planning), and a save
// checks its folder afresh before it takes its name. Where the system opens a
// path whole (Windows), nothing is held.
class THeldFolders {
public:
    THeldFolders();
    ~THeldFolders();
    THeldFolders(THeldFolders&&) noexcept;
    THeldFolders& operator=(THeldFolders&&) noexcept;

    // The folders as each system holds them, in its own sources.
    struct State;
    State& Held() noexcept { return *state_; }

private:
    std::unique_ptr<State> state_;
};
