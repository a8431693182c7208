// A folder that shows one read-only file whose reading a test holds back: its
// first bytes are read as any file's, and a read past them waits until its
// reader gives it up (a signal), then fails with EINTR as a slow device's
// would. A run that reads it lasts, whatever the machine's speed, until the
// test has done what it waits for.
//
//   held-file FOLDER NAME LENGTH HELD_FROM
//
// Says on standard output, a line each, "mounted" once FOLDER shows the file,
// "held" for every read that waits and "given up" for every one given up.
// Unmounts and ends on SIGTERM, SIGINT or SIGHUP; ends with status 3, and
// the system's reason on standard error, where FOLDER cannot be mounted.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CannotMount = 3;
constexpr fuse_ino_t FileNode = 2;
// Nothing in the folder ever changes.
constexpr double Forever = 1e9;

struct THeldFile {
    std::string name;
    off_t length;
    off_t heldFrom;
    std::time_t made;
    // The reads given up since the loop last answered them.
    std::vector<fuse_req_t> givenUp;
};

THeldFile& Held(fuse_req_t request)
{
    return *static_cast<THeldFile*>(fuse_req_userdata(request));
}

void Say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

struct stat Attributes(const THeldFile& held, fuse_ino_t node)
{
    struct stat attributes {};
    attributes.st_ino = node;
    attributes.st_uid = ::getuid();
    attributes.st_gid = ::getgid();
    attributes.st_atime = attributes.st_mtime = attributes.st_ctime = held.made;
    if (node == FUSE_ROOT_ID) {
        attributes.st_mode = S_IFDIR | 0755;
        attributes.st_nlink = 2;
    } else {
        attributes.st_mode = S_IFREG | 0444;
        attributes.st_nlink = 1;
        attributes.st_size = held.length;
        // Every block there: no hole for a reader to skip unread.
        attributes.st_blocks = (held.length + 511) / 512;
    }
    return attributes;
}

void LookUp(fuse_req_t request, fuse_ino_t parent, const char* name)
{
    const THeldFile& held = Held(request);
    if (parent != FUSE_ROOT_ID || held.name != name) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_entry_param entry {};
    entry.ino = FileNode;
    entry.attr = Attributes(held, FileNode);
    entry.attr_timeout = entry.entry_timeout = Forever;
    fuse_reply_entry(request, &entry);
}

void GetAttributes(fuse_req_t request, fuse_ino_t node, fuse_file_info*)
{
    const struct stat attributes = Attributes(Held(request), node);
    fuse_reply_attr(request, &attributes, Forever);
}

void Open(fuse_req_t request, fuse_ino_t node, fuse_file_info* file)
{
    if (node != FileNode)
        fuse_reply_err(request, EISDIR);
    else if ((file->flags & O_ACCMODE) != O_RDONLY)
        fuse_reply_err(request, EACCES);
    else {
        // Each read comes here from the reader's own call: no page cache,
        // no read ahead that would wait in the reader's stead.
        file->direct_io = 1;
        fuse_reply_open(request, file);
    }
}

// Answered by the loop, not here: the library may still be holding the request.
void GiveUp(fuse_req_t request, void* data)
{
    static_cast<THeldFile*>(data)->givenUp.push_back(request);
}

void Read(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info*)
{
    THeldFile& held = Held(request);
    if (offset >= held.heldFrom && offset < held.length) {
        fuse_req_interrupt_func(request, GiveUp, &held);
        Say("held");
        return;
    }
    const off_t end = offset < held.heldFrom ? held.heldFrom : held.length;
    const std::vector<char> zeros(static_cast<std::size_t>(std::clamp<off_t>(end - offset, 0, static_cast<off_t>(size))));
    fuse_reply_buf(request, zeros.data(), zeros.size());
}

struct FreeArguments {
    void operator()(fuse_args* arguments) const noexcept { fuse_opt_free_args(arguments); }
};

struct DestroySession {
    void operator()(fuse_session* session) const noexcept { fuse_session_destroy(session); }
};

struct Unmount {
    void operator()(fuse_session* session) const noexcept { fuse_session_unmount(session); }
};

struct RemoveSignalHandlers {
    void operator()(fuse_session* session) const noexcept { fuse_remove_signal_handlers(session); }
};

// What a request is received in, made by the library at the first and kept for the next.
struct TReceived {
    fuse_buf buffer {};
    ~TReceived() { std::free(buffer.mem); }
};

// fuse_session_loop's, with the reads given up answered after each request.
int Serve(fuse_session* session, THeldFile& held)
{
    TReceived received;
    fuse_buf& buffer = received.buffer;
    int result = 0;
    while (!fuse_session_exited(session)) {
        result = fuse_session_receive_buf(session, &buffer);
        if (result == -EINTR)
            continue;
        if (result <= 0)
            break;
        fuse_session_process_buf(session, &buffer);
        for (fuse_req_t request : held.givenUp) {
            fuse_reply_err(request, EINTR);
            Say("given up");
        }
        held.givenUp.clear();
    }
    return result < 0 && result != -EINTR ? 1 : 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "Usage: %s FOLDER NAME LENGTH HELD_FROM\n", argv[0]);
        return 2;
    }
    THeldFile held{argv[2], std::atoll(argv[3]), std::atoll(argv[4]), std::time(nullptr), {}};
    fuse_lowlevel_ops operations {};
    operations.lookup = LookUp;
    operations.getattr = GetAttributes;
    operations.open = Open;
    operations.read = Read;

    char* programName = argv[0];
    fuse_args arguments = FUSE_ARGS_INIT(1, &programName);
    const std::unique_ptr<fuse_args, FreeArguments> freeArguments(&arguments);
    const std::unique_ptr<fuse_session, DestroySession> session(fuse_session_new(&arguments, &operations, sizeof operations, &held));
    if (!session || fuse_set_signal_handlers(session.get()) != 0)
        return 1;
    const std::unique_ptr<fuse_session, RemoveSignalHandlers> signalHandlers(session.get());
    if (fuse_session_mount(session.get(), argv[1]) != 0)
        return CannotMount;
    const std::unique_ptr<fuse_session, Unmount> mounted(session.get());
    Say("mounted");
    return Serve(session.get(), held);
}
