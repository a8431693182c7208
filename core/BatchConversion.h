#pragma once

#include "ConversionBuffer.h"
#include "FileReplacement.h"
#include "HeldFolders.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Converts many files, one after another through one buffer, each as
// ConvertFile would. Their results are put in place a bounded group at a time
// (TGroupCommit): no name takes new content before that content is on disk, a
// failure or a kill leaves each old file whole, and one file's failure costs
// no other. A device or pipe is written alone, as ConvertFile writes it.
class TBatchConversion {
public:
    // Told once for each file, in the order they were given, when its result
    // is in place or has failed: nothing, or what it threw.
    using TOutcome = std::function<void(std::exception_ptr failure)>;

    TBatchConversion() = default;
    // What was not finished is dropped, its old files whole.
    ~TBatchConversion();
    TBatchConversion(const TBatchConversion&) = delete;
    TBatchConversion& operator=(const TBatchConversion&) = delete;

    void Convert(const std::string& sourcePath, const std::string& destinationPath, TOutcome outcome);
    // Puts every file given so far in place, and tells their outcomes.
    void Finish();

private:
    // Enough that one sync serves many files; few enough that the open files stay well below any limit.
    static constexpr std::size_t GroupSize = 64;

    struct TPending {
        std::unique_ptr<TFileReplacement> destination;
        std::exception_ptr failure;
        TOutcome outcome;
    };

    const TConversionBuffer buffer_;
    std::vector<TPending> group_;
    // The folders the group's files went in, each walked to once; the next
    // group walks afresh. A folder moved meanwhile fails the check each file
    // makes at its naming.
    THeldFolders folders_;
};
