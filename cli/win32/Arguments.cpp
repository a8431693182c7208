#include "Arguments.h"

#include "win32/WideText.h"

#include <algorithm>
#include <memory>
#include <windows.h>
#include <shellapi.h>

namespace {

struct TFindClose {
    void operator()(void* search) const noexcept { ::FindClose(search); }
};

std::vector<std::string> Matches(const std::string& pattern, const std::string& folder)
{
    WIN32_FIND_DATAW found {};
    const HANDLE first = ::FindFirstFileExW(SystemPath(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE)
        return {};
    const std::unique_ptr<void, TFindClose> search(first);
    std::vector<std::string> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(folder + Utf8(name));
    } while (::FindNextFileW(search.get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

}

std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide && i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments)
{
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        const std::size_t nameStart = argument.find_last_of("\\/:") + 1;
        if (argument.find_first_of("*?", nameStart) == std::string::npos) {
            expanded.push_back(argument);
            continue;
        }
        const std::vector<std::string> names = Matches(argument, argument.substr(0, nameStart));
        if (names.empty())
            expanded.push_back(argument);
        expanded.insert(expanded.end(), names.begin(), names.end());
    }
    return expanded;
}
