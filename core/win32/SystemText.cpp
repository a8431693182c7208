#include "SystemText.h"

#include "WideText.h"

#include <windows.h>

std::string SystemText(int errorNumber)
{
    const auto code = static_cast<DWORD>(errorNumber);
    wchar_t* text = nullptr;
    // Language 0: the user's language, or the system's where the user's has no text.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return "Unknown error " + std::to_string(code);
    std::string utf8 = Utf8(std::wstring_view(text, length));
    ::LocalFree(text);
    return utf8;
}
