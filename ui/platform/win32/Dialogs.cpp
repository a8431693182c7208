#include "Dialogs.h"

#include "Application.h"
#include "MessageBox.h"
#include "Screen.h"
#include "Texts.h"

#include "win32/WideText.h"

#include <commdlg.h>

#include <utility>
#include <vector>

void ShowMessage(const std::wstring& text)
{
    if (Application().Terminated())
        return;
    const TDefaultCursorWhileOpen defaultCursor;
    ShowMessageBox(Utf16(MessageCaption), text, MB_ICONINFORMATION);
}

TFileDialog::TFileDialog(TKind kind, std::wstring title, std::wstring filter)
    : kind_(kind)
    , title_(std::move(title))
    , filter_(std::move(filter))
{
}

std::optional<std::wstring> TFileDialog::Execute(HWND owner)
{
    // Room for the longest path Windows knows.
    std::vector<wchar_t> name(32768);
    last_.copy(name.data(), name.size() - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter_.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title_.c_str();
    // The chosen file need not exist, and one that does is replaced without a question.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    const TDefaultCursorWhileOpen defaultCursor;
    const BOOL chosen = kind_ == TKind::Open ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog);
    if (!chosen)
        return std::nullopt;
    last_ = name.data();
    return last_;
}
