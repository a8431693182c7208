/*
 * Builds the native About window, a fixed-size tool window of four labels and OK, centred over its
 * owner. Its window procedure routes the OK click through the application's handler boundary, and
 * its label colour hook paints the description grey.
 */
#include "ufrmAbout.h"

#include "ControlIds.h"
#include "Application.h"

#include "win32/WideText.h"

#include <string>

namespace {

// Popup style with a caption and system menu but no sizing frame keeps the window at its laid-out
// size.
constexpr TFormDescription Form{
    L"TfrmAbout", L"About", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 233, 153, L"MS Sans Serif", -11,
};

// Controls keeps VersionText.c_str(). Within one file, objects at namespace scope are built in
// order, so the string exists before the table that points into it.
const std::wstring VersionText = L"Version " + Utf16(PAIRVANE_VERSION);

const TControlDescription Controls[] = {
    {lblTitleId, TControlKind::Label, 8, 8, 88, 24, L"Pairvane", -21},
    {lblDescId, TControlKind::WrappingLabel, 11, 40, 214, 26, L"A quick and dirty utility to swap byte ordering", -11},
    {lblVersionId, TControlKind::Label, 77, 72, 71, 13, VersionText.c_str()},
    {lblById, TControlKind::Label, 53, 96, 119, 13, L"By the Pairvane team"},
    {btnOKId, TControlKind::Button, 80, 120, 75, 25, L"&OK"},
};

}

TfrmAbout::TfrmAbout(HWND owner)
    : TForm(Form, Controls, owner, nullptr)
{
    CenterOver(owner);
}

LRESULT TfrmAbout::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // No cancel button: Esc, sent as IDCANCEL, does nothing. The letter O, with
    // Alt or without, is the button's access key, as in any dialog.
    if (message == WM_COMMAND && LOWORD(wParam) == btnOKId && HIWORD(wParam) == BN_CLICKED) {
        // Running inside RunHandler means a failure is shown and the loop continues.
        Application().RunHandler([this] { btnOKClick(); });
        return 0;
    }
    // Every other message, including Esc's IDCANCEL, goes to the base form.
    return TForm::WindowProc(message, wParam, lParam);
}

COLORREF TfrmAbout::LabelColour(int id) const
{
    // Only lblDesc is grey, at 128,128,128; other labels keep the base colour.
    return id == lblDescId ? RGB(128, 128, 128) : TForm::LabelColour(id);
}

// Sending WM_CLOSE, rather than destroying the window, takes the form's usual close path.
void TfrmAbout::btnOKClick()
{
    ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}
