#include "TerminalConversion.h"

#include "BatchConversion.h"
#include "BuildDestName.h"
#include "FilePlace.h"
#include "FullPath.h"
#include "StreamErrors.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int ExitFailure = 1;

void Report(const std::string& message)
{
    std::fprintf(stderr, "pairvane: %s\n", ErrorDisplayText(message).c_str());
}

std::string Quoted(const std::string& path)
{
    // In steps: GCC 12 warns falsely (-Wrestrict) on the one expression.
    std::string quoted = "\"";
    quoted += FullPath(path);
    quoted += '"';
    return quoted;
}

// One source of the command with its destination, both placed as the command found them.
struct TTask {
    std::string source;
    std::string destination;
    TFilePlace sourcePlace;
    TFilePlace destinationPlace;
    // Why it may not be converted at all, whatever the others do; empty when it may.
    std::string refusal;
};

// Every file placed before any is written, since a save puts a new file where
// it lands: a source is refused that would replace a source still to be read,
// and so is that source, which its command meant as a result; and one whose
// result would replace a source converted before it.
std::vector<TTask> Plan(const TCommandLine& line)
{
    std::vector<TTask> tasks;
    // Sources and results mostly share a folder or a few.
    THeldFolders held;
    for (const std::string& source : line.sources) {
        const std::string destination = line.output.empty() ? BuildDestName(source) : line.output;
        tasks.push_back({source, destination, TFilePlace(source, held), TFilePlace(destination, held), {}});
    }
    for (std::size_t earlier = 0; earlier < tasks.size(); ++earlier) {
        for (std::size_t later = earlier + 1; later < tasks.size(); ++later) {
            // A source already read is still the user's file, not a place for a later result.
            if (tasks[later].destinationPlace.IsSame(tasks[earlier].sourcePlace) && tasks[later].refusal.empty())
                tasks[later].refusal = "Cannot create file " + Quoted(tasks[later].destination) + ". It is the earlier source "
                                       + Quoted(tasks[earlier].source) + ".";
            if (!tasks[earlier].destinationPlace.IsSame(tasks[later].sourcePlace))
                continue;
            if (tasks[earlier].refusal.empty())
                tasks[earlier].refusal = "Cannot create file " + Quoted(tasks[earlier].destination)
                                         + ". It is the later source " + Quoted(tasks[later].source) + ".";
            if (tasks[later].refusal.empty())
                tasks[later].refusal = "Cannot open file " + Quoted(tasks[later].source)
                                       + ". It is the destination of the earlier source " + Quoted(tasks[earlier].source) + ".";
        }
    }
    return tasks;
}

// A conversion's failure, reported.
void ReportFailure(const std::string& source, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EFileStreamError& error) {
        // Its text names the file already.
        Report(error.what());
    } catch (const std::exception& error) {
        Report(source + ": " + error.what());
    }
}

}

int ConvertFromTerminal(const TCommandLine& line)
{
    const std::vector<TTask> tasks = Plan(line);
    int status = 0;
    // A destination that was never written may be taken by a later source.
    std::vector<const TTask*> written;
    std::vector<const TTask*> pending;
    TBatchConversion batch;
    for (const TTask& task : tasks) {
        const auto sameDestination = [&task](const TTask* other) { return other->destinationPlace.IsSame(task.destinationPlace); };
        // Whether an earlier one was written, and the reports in order, are known once its group is in place.
        if (!task.refusal.empty() || std::any_of(pending.begin(), pending.end(), sameDestination))
            batch.Finish();
        std::string refusal = task.refusal;
        const auto earlier = std::find_if(written.begin(), written.end(), sameDestination);
        if (refusal.empty() && earlier != written.end())
            refusal = "Cannot create file " + Quoted(task.destination) + ". It is already the destination of "
                      + Quoted((*earlier)->source) + ".";
        if (!refusal.empty()) {
            Report(refusal);
            status = ExitFailure;
            continue;
        }
        pending.push_back(&task);
        batch.Convert(task.source, task.destination, [&, verbose = line.verbose](const std::exception_ptr& failure) {
            std::erase(pending, &task);
            if (failure) {
                ReportFailure(task.source, failure);
                status = ExitFailure;
                return;
            }
            written.push_back(&task);
            if (verbose)
                std::printf("%s -> %s\n", task.source.c_str(), task.destination.c_str());
        });
    }
    batch.Finish();
    return status;
}
