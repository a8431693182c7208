/*
 * Splits a filter at each bar and pairs the parts as label and patterns: "A|*.a|B" gives (A, *.a)
 * and (B, *.*).
 */
#include "FormDescription.h"

std::vector<TFileType> FileTypes(const char* filter)
{
    // Because it starts with one empty part, an empty filter gives one entry with an empty label
    // that lists every file.
    std::vector<std::string> parts{""};
    for (const char* c = filter; *c != '\0'; ++c) {
        if (*c == '|')
            parts.emplace_back();
        else
            parts.back().push_back(*c);
    }
    std::vector<TFileType> types;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        types.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : "*.*"});
    return types;
}
