#pragma once

#include "HeldFolders.h"
#include "Pump.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The new content of the file at path, written as it comes. A regular file (or
// the target of a link to one) is only ever replaced by renaming a fully
// written, synced file over it, keeping the old one's mode, group and extended
// attributes; so a failure, or a replacement dropped before Commit, leaves the
// old content whole, and a file the user may not write is refused at once.
// Devices and pipes, which hold no content to lose, are written directly,
// without blocking: while one takes nothing, the pump is asked whether to wait
// on (on Windows, as well while a pipe's every instance is taken, for a few
// seconds at most). A destination removed while the content is written is
// simply written; one that another file or a link took the place of meanwhile,
// one written into (its size or modification time changed), and one whose
// folder is no longer where its name leads, are refused with DestinationChanged
// and left as they are. Throws EFCreateError naming path, or EWriteError.
inline constexpr const char* DestinationChanged = "The destination changed during the conversion";

class TFileReplacement {
public:
    explicit TFileReplacement(const std::string& path, TPump& pump = NoPump());
    // One of many: a folder held already is not walked to again.
    TFileReplacement(const std::string& path, THeldFolders& held);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // True for a device or pipe: what is written there is there at once.
    bool WritesDirectly() const noexcept { return direct_; }
    // True while nothing of it can be seen or left behind by a kill: its
    // content has no name yet, so that it may wait for others to be committed
    // with it. Never on Windows, where a file always has a name.
    bool WaitsUnnamed() const noexcept;

    void Write(const std::uint8_t* data, std::size_t size);
    // size zero bytes, as a hole where the file can hold one.
    void Skip(std::int64_t size);
    // Puts the whole content in place, on disk.
    void Commit();

private:
    // Commits many at once, each one's content made durable with the others'.
    friend class TGroupCommit;

    // The descriptors or handles, and what was found at the path, live in each system's sources.
    struct State;
    std::unique_ptr<State> state_;
    bool direct_ = false;
};
