/*
 * Turns the wide command line into UTF-8 arguments and expands wildcard arguments the way a shell
 * would elsewhere. Matches lists a folder with FindFirstFileExW, drops "." and "..", sorts the
 * names with ListedBefore and puts back the folder part exactly as it was typed. ExpandWildcards
 * looks only at the last part of each argument to decide whether a search is needed.
 */
#include "Arguments.h"

#include "win32/WideText.h"

#include <algorithm>
#include <memory>
#include <windows.h>
#include <shellapi.h>

namespace {

// Lets unique_ptr close the search handle on every way out of Matches, including when a conversion
// throws.
struct TFindClose {
    void operator()(void* search) const noexcept { ::FindClose(search); }
};

// The order dir lists an NTFS folder in: letters compared without their case,
// by the system's own table, whatever the user's language; names that differ
// only in case (a case-sensitive folder) in a fixed order still.
bool ListedBefore(const std::wstring& left, const std::wstring& right)
{
    const int compared = ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                                static_cast<int>(right.size()), TRUE);
    // Names equal but for case fall back to a plain wide comparison, so "A.txt" comes before
    // "a.txt" because L'A' < L'a'.
    return compared == CSTR_EQUAL ? left < right : compared == CSTR_LESS_THAN;
}

std::vector<std::string> Matches(const std::string& pattern, const std::string& folder)
{
    WIN32_FIND_DATAW found {};
    const HANDLE first = ::FindFirstFileExW(SystemPath(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE)
        return {};
    const std::unique_ptr<void, TFindClose> search(first);
    std::vector<std::wstring> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name);
    } while (::FindNextFileW(search.get(), &found));
    std::sort(names.begin(), names.end(), ListedBefore);
    std::vector<std::string> paths;
    for (const std::wstring& name : names)
        paths.push_back(folder + Utf8(name));
    return paths;
}

}

std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // When the split fails, wide is null and the list stays empty.
    for (int i = 0; wide && i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments)
{
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        // With no separator, npos + 1 wraps to 0 and the whole argument is the name; for "C:*.bin"
        // the colon counts, so nameStart is 2 and the folder kept is "C:".
        const std::size_t nameStart = argument.find_last_of("\\/:") + 1;
        if (argument.find_first_of("*?", nameStart) == std::string::npos) {
            expanded.push_back(argument);
            continue;
        }
        const std::vector<std::string> names = Matches(argument, argument.substr(0, nameStart));
        // An empty match list keeps the argument itself, and the insert below then adds nothing.
        if (names.empty())
            expanded.push_back(argument);
        expanded.insert(expanded.end(), names.begin(), names.end());
    }
    return expanded;
}
