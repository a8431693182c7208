#include "BatchConversion.h"

#include "ConvertFile.h"
#include "GroupCommit.h"

TBatchConversion::~TBatchConversion() = default;

void TBatchConversion::Convert(const std::string& sourcePath, const std::string& destinationPath, TOutcome outcome)
{
    TPending pending{nullptr, nullptr, std::move(outcome)};
    try {
        TSourceFile source(sourcePath);
        pending.destination = std::make_unique<TFileReplacement>(destinationPath, folders_);
        if (pending.destination->WritesDirectly())
            CheckReadable(sourcePath);
        SwapPairs(source, *pending.destination, NoPump(), buffer_);
        // A device or pipe holds what it was given already, and a temporary
        // with a name could be left behind: either is put in place at once,
        // its outcome told in its turn.
        if (!pending.destination->WaitsUnnamed()) {
            pending.failure = TGroupCommit::Commit({pending.destination.get()}).front();
            pending.destination.reset();
        }
    } catch (...) {
        pending.destination.reset();
        pending.failure = std::current_exception();
    }
    group_.push_back(std::move(pending));
    if (group_.size() >= GroupSize)
        Finish();
}

void TBatchConversion::Finish()
{
    std::vector<TFileReplacement*> files;
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < group_.size(); ++i) {
        if (group_[i].destination) {
            files.push_back(group_[i].destination.get());
            placed.push_back(i);
        }
    }
    const std::vector<std::exception_ptr> failures = TGroupCommit::Commit(files);
    folders_ = THeldFolders();
    for (std::size_t i = 0; i < placed.size(); ++i)
        group_[placed[i]].failure = failures[i];
    std::vector<TPending> done = std::move(group_);
    group_.clear();
    // The old files are let go of before the outcomes are told.
    for (TPending& pending : done)
        pending.destination.reset();
    for (TPending& pending : done)
        pending.outcome(pending.failure);
}
