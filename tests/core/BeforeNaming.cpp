/*
 * Holds one pending name and action. Each link or rename below compares its target name with the
 * pending name and, on a match, runs the action once before the system call. A later BeforeNaming
 * replaces whatever is pending.
 */
#include "BeforeNaming.h"

#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

std::string pendingName;
std::function<void()> pendingAction;

void BeforeGiving(const char* name)
{
    if (pendingName.empty() || pendingName != name)
        return;
    pendingName.clear();
    // The name is cleared and the action moved out before it runs, so a link or rename made by the
    // action itself does not run it again.
    const std::function<void()> action = std::move(pendingAction);
    action();
}

}

void BeforeNaming(const std::string& name, std::function<void()> action)
{
    pendingName = name;
    pendingAction = std::move(action);
}

// Defined here, they take the place of the C library's for the whole program;
// past the action, the system's own call.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    BeforeGiving(to);
    return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    BeforeGiving(to);
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    BeforeGiving(to);
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}
