#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The standard message of the information kind, with one OK; not shown while
// a request to end stands.
void ShowMessage(const std::wstring& text);

// A common file dialog that opens on the name it returned last.
class TFileDialog {
public:
    enum class TKind { Open, Save };

    // The filter as the common dialogs take it: label, NUL, pattern, NUL, ...
    TFileDialog(TKind kind, std::wstring title, std::wstring filter);

    // The chosen path, or nothing when the user cancels.
    std::optional<std::wstring> Execute(HWND owner);

private:
    TKind kind_;
    std::wstring title_;
    std::wstring filter_;
    std::wstring last_;
};
