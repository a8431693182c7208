#include "Probe.h"

#include "Application.h"
#include "Forms.h"
#include "NativeForm.h"

#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>

#include <set>
#include <stdexcept>
#include <vector>

// windows.h's, which would rename the kind of window.
#undef MessageBox

namespace {

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)), L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1))));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

HWND Handle(const TForm& form)
{
    return form.Native().Handle();
}

TBounds Bounds(const RECT& place)
{
    return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

POINT Centre(const TBounds& place)
{
    return {place.left + place.width / 2, place.top + place.height / 2};
}

// The child window at the centre of the named control, where a user would point.
HWND Control(const TForm& form, const std::string& name)
{
    const HWND control = ::ChildWindowFromPointEx(Handle(form), Centre(form.FindComponent<TControl>(name).BoundsRect()),
                                                  CWP_SKIPINVISIBLE);
    if (control == nullptr || control == Handle(form))
        throw std::logic_error("no window for the control: " + name);
    return control;
}

// A point of the client area that no control covers.
POINT BesideTheControls(const TForm& form)
{
    RECT client;
    ::GetClientRect(Handle(form), &client);
    for (int y = client.bottom - 2; y > 0; y -= 4) {
        for (int x = 2; x < client.right; x += 4) {
            if (::ChildWindowFromPointEx(Handle(form), {x, y}, CWP_SKIPINVISIBLE) == Handle(form))
                return {x, y};
        }
    }
    throw std::logic_error("the controls cover the whole client area");
}

// The pointer the window sets for a place in it, as when the mouse moves there.
TCursor PointerOver(HWND window, UINT hit)
{
    ::SetCursor(nullptr);
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_MOUSEMOVE));
    return ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT) ? crHourGlass : crDefault;
}

void Press(HWND button)
{
    ::SendMessageW(button, BM_CLICK, 0, 0);
}

class TWin32ShownWindow final : public TShownWindow {
public:
    TWin32ShownWindow(HWND window, TKind kind) : window_(window), kind_(kind), offered_(TextOf(NameField())) {}

    TKind Kind() const override { return kind_; }
    std::string Caption() const override { return TestUtf8(TextOf(window_)); }

    std::string Text() const override { return TestUtf8(TextOf(::GetDlgItem(window_, 0xFFFF))); }
    bool IsError() const override
    {
        for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0
                && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                return reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0)) == ::LoadIconW(nullptr, IDI_ERROR);
        }
        return false;
    }
    int ButtonCount() const override
    {
        int buttons = 0;
        for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
            buttons += ::lstrcmpiW(ClassOf(child).c_str(), L"Button") == 0 && (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
        return buttons;
    }
    void PressOK() override { Press(::GetDlgItem(window_, IDOK)); }

    std::string OfferedName() const override { return TestUtf8(offered_); }
    std::string FileType() const override
    {
        const HWND types = ::GetDlgItem(window_, cmb1);
        const LRESULT selected = ::SendMessageW(types, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR)
            return "(no list)";
        std::wstring type(static_cast<std::size_t>(::SendMessageW(types, CB_GETLBTEXTLEN, selected, 0)), L'\0');
        ::SendMessageW(types, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(type.data()));
        return TestUtf8(type);
    }
    // Typed into the name field and confirmed, as a user would.
    void ChooseFile(const std::string& path) override
    {
        ::SetWindowTextW(NameField(), TestWide(path).c_str());
        Press(::GetDlgItem(window_, IDOK));
    }
    void Cancel() override { Press(::GetDlgItem(window_, IDCANCEL)); }

    TForm& Form() override
    {
        TNativeForm* form = TNativeForm::FromHandle(window_);
        if (form == nullptr)
            throw std::logic_error("not a form of the program's");
        return form->Form();
    }

private:
    HWND NameField() const { return ::GetDlgItem(window_, cmb13); }

    HWND window_;
    TKind kind_;
    std::wstring offered_;
};

}

// The system's dialogs and the program's modal forms of this thread, seen as
// they are activated and handed to the action once their loop runs.
class TModalWatcher::TImpl {
public:
    explicit TImpl(std::function<void(TShownWindow&)> action)
        : action_(std::move(action)), before_(current_),
          hook_(::SetWindowsHookExW(WH_CBT, &TImpl::Hook, nullptr, ::GetCurrentThreadId()))
    {
        current_ = this;
    }
    ~TImpl() { current_ = before_; }
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

private:
    // What kind of modal window it is, if it is one a test answers.
    static bool KindOf(HWND window, TShownWindow::TKind& kind)
    {
        if (TNativeForm::FromHandle(window) != nullptr) {
            kind = TShownWindow::TKind::Form;
            return ::GetWindow(window, GW_OWNER) != nullptr;
        }
        if (ClassOf(window) != L"#32770")
            return false;
        kind = ::GetDlgItem(window, cmb13) != nullptr ? TShownWindow::TKind::FileDialog : TShownWindow::TKind::MessageBox;
        return true;
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && current_ != nullptr && current_->seen_.insert(window).second) {
            current_->pending_.push_back(window);
            // Once it is filled in and its loop runs.
            ::SetTimer(nullptr, 0, 50, &TImpl::Due);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static void CALLBACK Due(HWND, UINT, UINT_PTR timer, DWORD)
    {
        ::KillTimer(nullptr, timer);
        if (current_ == nullptr)
            return;
        std::vector<HWND> due;
        due.swap(current_->pending_);
        TImpl& watcher = *current_;
        for (const HWND window : due) {
            TShownWindow::TKind kind{};
            if (!::IsWindow(window) || !KindOf(window, kind))
                continue;
            TWin32ShownWindow shown(window, kind);
            watcher.action_(shown);
        }
    }

    static inline TImpl* current_ = nullptr;
    std::function<void(TShownWindow&)> action_;
    TImpl* before_;
    std::set<HWND> seen_;
    std::vector<HWND> pending_;
    THook hook_;
};

TModalWatcher::TModalWatcher(std::function<void(TShownWindow&)> action)
    : impl_(std::make_unique<TImpl>(std::move(action)))
{
}

TModalWatcher::~TModalWatcher() = default;

void ShowForm(TForm& form)
{
    ::ShowWindow(Handle(form), SW_SHOWNORMAL);
    if (!::IsWindowVisible(Handle(form)))
        throw std::runtime_error("the form was not shown");
    ::SetActiveWindow(Handle(form));
    Application().ProcessMessages();
}

bool FormVisible(const TForm& form)
{
    return ::IsWindowVisible(Handle(form));
}

TBounds FrameOnScreen(const TForm& form)
{
    RECT frame;
    ::GetWindowRect(Handle(form), &frame);
    return Bounds(frame);
}

TBounds WorkArea(const TForm& form)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(Handle(form), MONITOR_DEFAULTTONEAREST), &monitor);
    return Bounds(monitor.rcWork);
}

TBounds ClientArea(const TForm& form)
{
    RECT client;
    ::GetClientRect(Handle(form), &client);
    return Bounds(client);
}

bool Resizable(const TForm& form)
{
    return (::GetWindowLongW(Handle(form), GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
}

int TextHeight(const TForm& form)
{
    const HDC dc = ::GetDC(Handle(form));
    const HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(Handle(form), WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::ReleaseDC(Handle(form), dc);
    return metrics.tmHeight;
}

namespace {

// Marks posted in turn to a thread, and the last one its loops have taken.
const UINT WM_PROBEMARK = ::RegisterWindowMessageW(L"PairvaneProbeMark");
WPARAM marksPosted = 0;
WPARAM marksTaken = 0;

LRESULT CALLBACK WatchMarks(int code, WPARAM removed, LPARAM lParam)
{
    const MSG& message = *reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removed == PM_REMOVE && message.hwnd == nullptr && message.message == WM_PROBEMARK)
        marksTaken = message.wParam;
    return ::CallNextHookEx(nullptr, code, removed, lParam);
}

// Once the window's thread has taken everything posted to it so far from its
// queue and dispatched it, by whatever loop runs there; a loop that a dispatch
// starts (a modal window's) counts as its effect.
void AwaitDispatched(HWND window)
{
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    const THook watch(::SetWindowsHookExW(WH_GETMESSAGE, &WatchMarks, nullptr, thread));
    const WPARAM mark = ++marksPosted;
    ::PostThreadMessageW(thread, WM_PROBEMARK, mark, 0);
    while (marksTaken < mark) {
        Application().ProcessMessages();
        if (marksTaken < mark)
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Keys reach the active window only; a box the form owned gives the
// activation back as the window manager sees to it, in its own time, and the
// form gives the focus back to its control as it is activated. Waited for as
// long as it takes, the events that are due taken first: Wine (8.0) reads the
// window manager's events in a wait, or in a peek only after some hundreds of
// messages, so none can come between this check and the key's down and up.
// A form that can never have it fails the test, as a failure and not an
// exception, which a modal window's callbacks would not pass on.
bool AwaitTheFocus(HWND form)
{
    for (;;) {
        Application().ProcessMessages();
        if (!::IsWindow(form) || !::IsWindowVisible(form)) {
            ADD_FAILURE() << "a key for a form that is not shown";
            return false;
        }
        if (!::IsWindowEnabled(form)) {
            ADD_FAILURE() << "a key for a disabled form: a modal window is over it";
            return false;
        }
        const HWND focus = ::GetFocus();
        if (::GetActiveWindow() == form && focus != nullptr && (focus == form || ::IsChild(form, focus)))
            return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A key down and up at the window, through the loop's dialog handling, which
// makes its characters as for a key of the keyboard.
void Stroke(HWND window, UINT key, bool alt)
{
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM altDown = alt ? LPARAM{1} << 29 : 0;
    const LPARAM released = (LPARAM{1} << 30) | (LPARAM{1} << 31);
    ::PostMessageW(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | scan | altDown);
    ::PostMessageW(window, alt ? WM_SYSKEYUP : WM_KEYUP, key, 1 | scan | altDown | released);
    // A button acts at the key's up. Then what the keys posted: their
    // characters, Alt+F4's close.
    AwaitDispatched(window);
    AwaitDispatched(window);
}

}

void PressKey(TForm& form, TKey key)
{
    if (!AwaitTheFocus(Handle(form)))
        return;
    const HWND to = ::GetFocus();
    switch (key) {
    case TKey::Tab: Stroke(to, VK_TAB, false); break;
    case TKey::Enter: Stroke(to, VK_RETURN, false); break;
    case TKey::Space: Stroke(to, VK_SPACE, false); break;
    case TKey::Escape: Stroke(to, VK_ESCAPE, false); break;
    case TKey::O: Stroke(to, 'O', false); break;
    case TKey::AltO: Stroke(to, 'O', true); break;
    case TKey::AltF4: Stroke(to, VK_F4, true); break;
    }
}

void TypeInto(TForm& form, const std::string& field, const std::string& text)
{
    const HWND control = Control(form, field);
    for (const wchar_t character : TestWide(text))
        ::PostMessageW(control, WM_CHAR, character, 1);
    Application().ProcessMessages();
}

// As the shell drops them: the window lets go of the HDROP.
void DropFiles(TForm& form, const std::string& control, const std::vector<std::string>& paths)
{
    if (!AcceptsDrops(form))
        return;
    const POINT at = control.empty() ? BesideTheControls(form) : Centre(form.FindComponent<TControl>(control).BoundsRect());
    std::wstring files;
    for (const std::string& path : paths)
        files.append(TestWide(path)).push_back(L'\0');
    files.push_back(L'\0');
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + files.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = at;
    drop->fWide = TRUE;
    files.copy(reinterpret_cast<wchar_t*>(drop + 1), files.size());
    ::GlobalUnlock(memory);
    ::SendMessageW(Handle(form), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

TCursor PointerOverClientArea(const TForm& form)
{
    return PointerOver(Handle(form), HTCLIENT);
}

TCursor PointerOverControl(const TForm& form, const std::string& control)
{
    return PointerOver(Control(form, control), HTCLIENT);
}

TCursor PointerOverMenuBar(const TForm& form)
{
    return PointerOver(Handle(form), HTMENU);
}

namespace {

// The letter after a lone "&", as menus and the dialog handling read a text.
void AddAccessKey(const std::wstring& text, std::set<char>& letters)
{
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != L'&')
            continue;
        const wchar_t letter = text[at + 1];
        if (letter != L'&') {
            if ((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))
                letters.insert(static_cast<char>(letter & ~0x20));
            return;
        }
        ++at;
    }
}

}

// The dialog handling of the loop takes them from buttons and from labels
// that show their "&"; the menu bar from its items. The loop has no
// accelerator table.
std::string AccessKeys(const TForm& form)
{
    std::set<char> letters;
    for (HWND child = ::GetWindow(Handle(form), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring kind = ClassOf(child);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        if (::lstrcmpiW(kind.c_str(), L"Button") == 0 || (::lstrcmpiW(kind.c_str(), L"Static") == 0 && !(style & SS_NOPREFIX)))
            AddAccessKey(TextOf(child), letters);
    }
    if (const HMENU bar = ::GetMenu(Handle(form))) {
        for (int item = 0; item < ::GetMenuItemCount(bar); ++item) {
            wchar_t caption[64] = {};
            ::GetMenuStringW(bar, static_cast<UINT>(item), caption, 64, MF_BYPOSITION);
            AddAccessKey(caption, letters);
        }
    }
    return {letters.begin(), letters.end()};
}

bool AcceptsDrops(const TForm& form)
{
    return (::GetWindowLongW(Handle(form), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

// Pipes have a namespace of their own on Windows, not a folder.
THeldPipe::THeldPipe(const std::string&)
{
    static int made = 0;
    path_ = "\\\\.\\pipe\\pairvane-held-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++made);
    // The server's end is the reader: the writer's open connects it.
    const HANDLE reader = ::CreateNamedPipeW(TestWide(path_).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                             4096, 4096, 0, nullptr);
    if (reader == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make the pipe");
    reader_ = reinterpret_cast<std::intptr_t>(reader);
}

THeldPipe::~THeldPipe()
{
    Finish();
    ::CloseHandle(reinterpret_cast<HANDLE>(reader_));
}

void THeldPipe::LetGo()
{
    reading_ = std::thread([this] {
        const HANDLE reader = reinterpret_cast<HANDLE>(reader_);
        std::vector<std::uint8_t> chunk(1 << 20);
        DWORD got = 0;
        // Until the writer's end breaks the pipe.
        while (::ReadFile(reader, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
            Keep(chunk.data(), static_cast<std::size_t>(got));
    });
}
