#include "WideText.h"

#include <windows.h>

namespace {

constexpr wchar_t Replacement = 0xFFFD;

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& to, char32_t code)
{
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | (code >> 6));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        to += static_cast<char>(0xE0 | (code >> 12));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        to += static_cast<char>(0xF0 | (code >> 18));
        to += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}

std::wstring Utf16(std::string_view utf8)
{
    std::wstring to;
    to.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // A lead of 0xC0 or 0xC1 could only start an overlong two-byte form, and 0xF5 and above
        // only a value past U+10FFFF, so both get length 0, as does a stray continuation byte
        // (0x80 to 0xBF).
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0 && at + length <= utf8.size();
        for (std::size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and values past Unicode's end are not UTF-8.
        valid = valid && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF));
        // Only one byte is skipped, so what follows is read again as a lead: a lone E2 82 at the
        // end gives E2 a truncated length of 3, then 82 a length of 0, two U+FFFD in all.
        if (!valid) {
            to += Replacement;
            ++at;
            continue;
        }
        // U+1F600: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D and low ten bits 0x200 give
        // D83D DE00.
        if (code >= 0x10000) {
            to += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            to += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            to += static_cast<wchar_t>(code);
        }
        at += length;
    }
    return to;
}

std::string Utf8(std::wstring_view utf16)
{
    std::string to;
    to.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        const unsigned unit = utf16[at];
        if (IsHighSurrogate(unit) && at + 1 < utf16.size() && IsLowSurrogate(utf16[at + 1])) {
            AppendUtf8(to, 0x10000 + ((unit - 0xD800) << 10) + (utf16[at + 1] - 0xDC00u));
            ++at;
        } else {
            // A lone surrogate such as D800 is written as ED A0 80, and Utf16 decodes that back to
            // D800, since three bytes are refused only for values under 0x800.
            AppendUtf8(to, unit);
        }
    }
    return to;
}

std::wstring FullPathName(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // The call returns the length without the terminator when the buffer was big enough, or
        // the size it needs with the terminator when not: a 300-character result first returns
        // 301, the buffer grows to 301, and the second call's 300 ends the loop.
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

std::wstring SystemPath(const std::string& path)
{
    const std::wstring full = FullPathName(Utf16(path));
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool IsDevicePath(const std::wstring& systemPath)
{
    return systemPath.rfind(L"\\\\.\\", 0) == 0;
}
