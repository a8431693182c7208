/*
 * Runs the program's native main window: two path fields, two browse buttons, Go, a File and Help
 * menu, and dropped files. WindowProc maps each command identifier, the posted start-up message
 * and each drop to a member and runs it through Application().RunHandler, so a failure is shown
 * and a request to end waits for the handler. A source from the dialog, a drop or the command line
 * always ends in SourceChosen, which fills both fields. Go then locks the form while ConvertFile
 * pumps messages. Paths stay UTF-16 here and become UTF-8 for the shared code.
 */
#include "ufrmMain.h"

#include "ControlIds.h"
#include "Application.h"
#include "ufrmAbout.h"

#include "MessagePump.h"
#include "Screen.h"
#include "Texts.h"

#include "BuildDestName.h"
#include "ConvertFile.h"
#include "win32/WideText.h"

#include <shellapi.h>

#include <memory>

namespace {

// Messages from WM_APP up are left to applications, so this one cannot clash with a system or
// control message.
constexpr UINT WM_OPENSOURCE = WM_APP + 1;

// No sizing frame or maximize box, so the window keeps its laid-out size. WS_CLIPCHILDREN keeps
// the form's painting off its controls.
constexpr TFormDescription Form{
    L"TfrmMain", L"Pairvane", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 609, 98, L"MS Sans Serif", -11,
};

// In the order Tab goes through them.
constexpr TControlDescription Controls[] = {
    {lblSourceId, TControlKind::Label, 8, 8, 40, 13, L"Source :"},
    {lblDestId, TControlKind::Label, 8, 32, 59, 13, L"Destination :"},
    {edtSourceId, TControlKind::Edit, 80, 8, 497, 21, L""},
    {edtDestId, TControlKind::Edit, 80, 32, 497, 21, L""},
    {sbSourceId, TControlKind::SpeedButton, 576, 8, 23, 22, L"..."},
    {sbDestId, TControlKind::SpeedButton, 576, 32, 23, 22, L"..."},
    {btnGoId, TControlKind::Button, 524, 64, 75, 25, L"Go"},
};

// Owned by the window once given to it.
HMENU MainMenu()
{
    // Each popup appended to the bar becomes part of it, so handing over the bar hands over the
    // whole tree.
    const HMENU menu = ::CreateMenu();
    const HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, mnuExitId, L"&Exit");
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    const HMENU help = ::CreatePopupMenu();
    ::AppendMenuW(help, MF_STRING, mnuAboutId, L"&About...");
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return menu;
}

// One conversion at a time: while one runs, nothing may start another or
// change where it goes. The fields stay selectable; the menu stays live.
class TConversionLock {
public:
    // The focus is taken before Lock, because disabling the focused button moves it.
    explicit TConversionLock(HWND form) : form_(form), focus_(::GetFocus()) { Lock(true); }
    // Unlocking comes first because SetFocus cannot land on a disabled button. A focus outside
    // this form is left alone.
    ~TConversionLock()
    {
        Lock(false);
        // A disabled button loses the focus to nothing; it comes back.
        if (focus_ != nullptr && ::IsChild(form_, focus_))
            ::SetFocus(focus_);
    }
    TConversionLock(const TConversionLock&) = delete;
    TConversionLock& operator=(const TConversionLock&) = delete;

private:
    void Lock(bool locked)
    {
        // Buttons are disabled, but the fields are only made read-only, so their text can still be
        // selected and copied. Drops are refused so the source cannot change while converting.
        for (const int id : {btnGoId, sbSourceId, sbDestId})
            ::EnableWindow(::GetDlgItem(form_, id), !locked);
        for (const int id : {edtSourceId, edtDestId})
            ::SendMessageW(::GetDlgItem(form_, id), EM_SETREADONLY, locked, 0);
        ::DragAcceptFiles(form_, !locked);
    }

    HWND form_;
    HWND focus_;
};

}

// Counted lengths keep the embedded NULs that a plain literal would stop at. The first count, 15,
// also takes in the literal's own terminator, and c_str() adds one more, so each list ends in at
// least two NULs as the common dialogs require.
TfrmMain::TfrmMain()
    : TForm(Form, Controls, nullptr, MainMenu())
    , dlgSource(TFileDialog::TKind::Open, Utf16(SourceDialogTitle), std::wstring(L"All Files\0*.*\0", 15))
    // One entry labelled "*.*" that lists every file.
    , dlgDest(TFileDialog::TKind::Save, Utf16(DestDialogTitle), std::wstring(L"*.*\0*.*\0", 8))
{
    ::DragAcceptFiles(Handle(), TRUE);
    // Centred once at creation; nothing moves it later.
    CenterOnScreen();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::OpenSourceWhenShown(const std::wstring& path)
{
    // Only one path is kept: a second call replaces it, and both posted messages then open the
    // later path. Posting means SourceChosen runs only once Run's loop dispatches it.
    sourceAtStart_ = path;
    ::PostMessageW(Handle(), WM_OPENSOURCE, 0, 0);
}

LRESULT TfrmMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        // Menu commands carry notification 0, the same value as BN_CLICKED, so they pass this
        // test. Other field and button notifications go to the base form.
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        // Picking a member pointer first keeps to a single RunHandler call for all five commands.
        void (TfrmMain::*handler)() = nullptr;
        switch (LOWORD(wParam)) {
        case sbSourceId: handler = &TfrmMain::sbSourceClick; break;
        case sbDestId: handler = &TfrmMain::sbDestClick; break;
        case btnGoId: handler = &TfrmMain::btnGoClick; break;
        case mnuExitId: handler = &TfrmMain::mnuExitClick; break;
        case mnuAboutId: handler = &TfrmMain::mnuAboutClick; break;
        default: break;
        }
        if (handler == nullptr)
            break;
        Application().RunHandler([this, handler] { (this->*handler)(); });
        return 0;
    }
    case WM_OPENSOURCE:
        Application().RunHandler([this] { SourceChosen(sourceAtStart_); });
        return 0;
    case WM_DROPFILES:
        // The HDROP is captured by value, and FilesDropped must release it.
        Application().RunHandler([this, drop = reinterpret_cast<HDROP>(wParam)] { FilesDropped(drop); });
        return 0;
    case WM_CLOSE:
        // While a handler runs, for instance during a conversion's message pumping, the request is
        // recorded instead and the window stays. Returning 0 keeps the default procedure from
        // destroying it anyway.
        if (Application().MayCloseMainForm())
            ::DestroyWindow(Handle());
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return TForm::WindowProc(message, wParam, lParam);
}

void TfrmMain::sbSourceClick()
{
    // An empty optional means the dialog was cancelled, and the fields stay unchanged.
    if (const std::optional<std::wstring> chosen = dlgSource.Execute(Handle()))
        SourceChosen(*chosen);
}

void TfrmMain::SourceChosen(const std::wstring& path)
{
    SetFieldText(edtSourceId, path);
    // The destination is always replaced by the name derived from the new source, overwriting any
    // typed or dropped earlier.
    SetFieldText(edtDestId, Utf16(BuildDestName(Utf8(path))));

    // Read through once so that a file that cannot be read says so now, not at Go.
    CheckReadable(Utf8(FieldText(edtSourceId)));
    // Reached only when CheckReadable returns normally.
    TScreen::SetCursor(crDefault);
}

// A single file dropped on the window is a source chosen; on the destination field, a destination.
void TfrmMain::FilesDropped(HDROP drop)
{
    // DragFinish runs on every way out, including the early return and an exception, so the drop
    // is always released.
    const std::unique_ptr<std::remove_pointer_t<HDROP>, decltype(&::DragFinish)> finished(drop, &::DragFinish);
    // Index 0xFFFFFFFF asks for the count of files. A drop of zero or of several files is ignored.
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1)
        return;
    // The length excludes the NUL, so the buffer handed over is one larger.
    std::wstring path(::DragQueryFileW(drop, 0, nullptr, 0), L'\0');
    ::DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size() + 1));
    POINT at{};
    ::DragQueryPoint(drop, &at);
    // The drop point is in client coordinates, as ChildWindowFromPointEx expects. Only a drop on
    // the destination field sets the destination; one on a label, a button or bare form is a
    // source.
    if (::ChildWindowFromPointEx(Handle(), at, CWP_SKIPINVISIBLE) == Control(edtDestId))
        SetFieldText(edtDestId, path);
    else
        SourceChosen(path);
}

void TfrmMain::sbDestClick()
{
    if (const std::optional<std::wstring> chosen = dlgDest.Execute(Handle()))
        SetFieldText(edtDestId, *chosen);
}

void TfrmMain::btnGoClick()
{
    // Checked before locking, so a missing path never disables anything.
    if (FieldText(edtSourceId).empty() || FieldText(edtDestId).empty()) {
        ShowMessage(Utf16(EmptyFieldsText));
        return;
    }

    {
        // Declared first, the lock is destroyed last, after the hourglass. If ConvertFile throws,
        // the controls come back before RunHandler shows the error, and DoneText is not shown.
        const TConversionLock lock(Handle());
        const THourGlass hourGlass;
        // Pumping lets the window repaint and the menu answer while ConvertFile runs inside this
        // handler.
        TMessagePump pump(Application());
        ConvertFile(Utf8(FieldText(edtSourceId)), Utf8(FieldText(edtDestId)), pump);
    }
    // Shown over controls that answer again.
    ShowMessage(Utf16(DoneText));
}

// Sent while a handler is running, so MayCloseMainForm records the request, and the window closes
// once this handler returns.
void TfrmMain::mnuExitClick()
{
    ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TfrmMain::mnuAboutClick()
{
    // The About form belongs to this call and is destroyed as soon as ShowModal returns.
    const auto about = std::make_unique<TfrmAbout>(Handle());
    Application().ShowModal(*about);
}

std::wstring TfrmMain::FieldText(int id) const
{
    const HWND field = Control(id);
    // The same length-then-read pattern as WindowText, with one extra character for the NUL, but
    // here the string keeps the length first reported.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(field)), L'\0');
    ::GetWindowTextW(field, text.data(), static_cast<int>(text.size() + 1));
    return text;
}

void TfrmMain::SetFieldText(int id, const std::wstring& text)
{
    ::SetWindowTextW(Control(id), text.c_str());
}
