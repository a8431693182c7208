#include "CommandLine.h"
#include "TerminalConversion.h"
#include "WindowModule.h"

#include "FullPath.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The folders the loader searches for the program's own libraries, its run
// path among them with $ORIGIN resolved: beside the program in the build, its
// own library folder once installed. Asked for here because dlopen searches
// the run path of its caller, and under a sanitizer that is the sanitizer.
std::vector<std::string> RunPathFolders()
{
    void* program = ::dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size {};
    if (!program || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return {};
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;
    if (::dlinfo(program, RTLD_DI_SERINFO, info) != 0)
        return {};
    std::vector<std::string> folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i)
        folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

void* OpenWindowModule()
{
    for (const std::string& folder : RunPathFolders()) {
        const std::string path = folder + "/" + WindowModuleName;
        if (::access(path.c_str(), F_OK) == 0)
            return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // Nowhere: the loader's own search, for its own account of what is missing.
    return ::dlopen(WindowModuleName, RTLD_NOW | RTLD_LOCAL);
}

int ShowWindow(char** argv, const TCommandLine& line)
{
    void* module = OpenWindowModule();
    const auto run = module ? reinterpret_cast<TRunWindow>(::dlsym(module, WindowEntryName)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "pairvane: cannot show the window: %s\n", ::dlerror());
        return 1;
    }
    // Taken against the folder the program started in, and shown so.
    const std::string source = line.source.empty() ? std::string() : FullPath(line.source);
    return run(argv, source.c_str());
}

}

int main(int argc, char** argv)
{
    // Past a file size limit, or to a reader gone early, a write should fail
    // and say so, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const TCommandLine line = ParseCommandLine(argc, argv);
    int status = line.exitStatus;
    switch (line.mode) {
    case TCommandLine::Mode::Done:
        break;
    case TCommandLine::Mode::Convert:
        status = ConvertFromTerminal(line);
        break;
    case TCommandLine::Mode::Window:
        status = ShowWindow(argv, line);
        break;
    }
    return CloseStandardOutput(status);
}
