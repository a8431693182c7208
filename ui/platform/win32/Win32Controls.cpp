/*
 * Wraps Win32's own child controls, the form's menu bar and the common open and save dialogs in
 * the program's component types, so that shared form code can read bounds and text, change state
 * and click without handling windows. Each wrapper keeps only the handle, or the form and command
 * identifier, it was built with and asks the window each time. Only the dialog remembers anything:
 * the last file it returned. Text crosses as UTF-8 strings and becomes UTF-16 at each call into
 * Windows.
 */
#include "Win32Controls.h"

#include "Screen.h"

#include "win32/WideText.h"

#include <commdlg.h>

#include <utility>
#include <vector>

namespace {

// GetWindowRect gives screen coordinates, and mapping both corners into the parent turns them into
// client coordinates. For example, a screen rectangle of 180,108 to 677,129 under a parent whose
// client origin is at 100,100 gives {80, 8, 497, 21}.
TBounds Bounds(HWND control)
{
    RECT place;
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

}

// The length is asked for first, and GetWindowTextW gets one more character for its terminating
// NUL. The string is then cut to the count actually copied, which can be smaller than the length
// first reported.
std::string WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)), L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1))));
    return Utf8(text);
}

TWin32Label::TWin32Label(std::string name, HWND label) : TLabel(std::move(name)), label_(label) {}
TBounds TWin32Label::BoundsRect() const { return Bounds(label_); }
std::string TWin32Label::Caption() const { return WindowText(label_); }

TWin32Edit::TWin32Edit(std::string name, HWND edit) : TEdit(std::move(name)), edit_(edit) {}
TBounds TWin32Edit::BoundsRect() const { return Bounds(edit_); }
std::string TWin32Edit::Text() const { return WindowText(edit_); }
// Reads the style bit that EM_SETREADONLY sets, so this always agrees with SetReadOnly.
bool TWin32Edit::ReadOnly() const { return (::GetWindowLongW(edit_, GWL_STYLE) & ES_READONLY) != 0; }
void TWin32Edit::SetReadOnly(bool readOnly) { ::SendMessageW(edit_, EM_SETREADONLY, readOnly, 0); }

void TWin32Edit::SetText(const std::string& text)
{
    const std::wstring shown = Utf16(text);
    // CheckShown gets both the text asked for and what survives its round trip through UTF-16,
    // before the field is changed.
    CheckShown(text, Utf8(shown));
    ::SetWindowTextW(edit_, shown.c_str());
}

TWin32Button::TWin32Button(std::string name, HWND button) : TButton(std::move(name)), button_(button) {}
TBounds TWin32Button::BoundsRect() const { return Bounds(button_); }
bool TWin32Button::Enabled() const { return ::IsWindowEnabled(button_); }
void TWin32Button::SetEnabled(bool enabled) { ::EnableWindow(button_, enabled); }

// A disabled button does nothing, as with the mouse. An enabled one sends its parent the same
// WM_COMMAND a real click would, carrying its identifier and handle.
void TWin32Button::Click()
{
    if (::IsWindowEnabled(button_))
        ::SendMessageW(::GetParent(button_), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button_), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button_));
}

TWin32MenuItem::TWin32MenuItem(std::string name, HWND form, UINT id) : TMenuItem(std::move(name)), form_(form), id_(id) {}

std::string TWin32MenuItem::Caption() const
{
    const HMENU menu = ::GetMenu(form_);
    // The first call, with no buffer, returns the length; the second fills it, with one more
    // character for the NUL. MF_BYCOMMAND finds the identifier inside the bar's popups too.
    std::wstring caption(static_cast<std::size_t>(::GetMenuStringW(menu, id_, nullptr, 0, MF_BYCOMMAND)), L'\0');
    ::GetMenuStringW(menu, id_, caption.data(), static_cast<int>(caption.size() + 1), MF_BYCOMMAND);
    return Utf8(caption);
}

// Notification code 0 is what a menu sends. It equals BN_CLICKED, so a form that filters on
// BN_CLICKED still takes menu commands.
void TWin32MenuItem::Click()
{
    ::SendMessageW(form_, WM_COMMAND, MAKEWPARAM(id_, 0), 0);
}

TWin32FileDialog::TWin32FileDialog(std::string name, HWND owner, TFileDialogKind kind, std::wstring title,
                                   std::wstring filter)
    : TFileDialog(std::move(name))
    , owner_(owner)
    , kind_(kind)
    , title_(std::move(title))
    , filter_(std::move(filter))
{
}

bool TWin32FileDialog::Execute()
{
    // Room for the longest path Windows knows.
    std::vector<wchar_t> name(32768);
    // The previous choice seeds the dialog's name field. Copying at most size - 1 characters
    // leaves the vector's zeroed last element as the terminator.
    last_.copy(name.data(), name.size() - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter_.c_str();
    // Filter indices start at 1, so this selects the first label and pattern pair.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title_.c_str();
    // The chosen file need not exist, and one that does is replaced without a question.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    // Held across the dialog call and released when Execute returns, however it ends.
    const TDefaultCursorWhileOpen defaultCursor;
    const BOOL chosen = kind_ == TFileDialogKind::Open ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog);
    // On cancel or failure last_ stays as it was, so FileName keeps returning the earlier choice.
    if (!chosen)
        return false;
    // nFileOffset is where the file name starts within the path. For "C:\data\in.bin" it is 8, so
    // the folder kept is "C:\data\".
    last_ = name.data();
    // The choice's folder becomes the current one, which not every dialog makes
    // it when a whole path is typed.
    ::SetCurrentDirectoryW(last_.substr(0, dialog.nFileOffset).c_str());
    return true;
}

// Empty until a dialog has returned a choice.
std::string TWin32FileDialog::FileName() const
{
    return Utf8(last_);
}
