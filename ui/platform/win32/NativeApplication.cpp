#include "NativeApplication.h"

#include "Forms.h"
#include "MessageBox.h"
#include "NativeForm.h"

#include "win32/WideText.h"

#include <commctrl.h>

#include <stdexcept>
#include <vector>

namespace {

// Posted to the thread where ProcessMessages() stops taking posted messages.
constexpr UINT WM_DISPATCHMARK = WM_APP + 1;

// A service's window station, or one of another program's, shows nothing.
bool DesktopShown()
{
    USEROBJECTFLAGS flags{};
    return ::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr)
        && (flags.dwFlags & WSF_VISIBLE) != 0;
}

std::wstring ExecutablePath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

}

TNativeApplication::TNativeApplication()
{
    if (!DesktopShown())
        throw std::runtime_error("cannot open the window: no desktop (use --convert to convert from a terminal)");
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

void TNativeApplication::Dispatch(MSG& message)
{
    const HWND form = ::GetAncestor(message.hwnd, GA_ROOT);
    if (form != nullptr && TNativeForm::FromHandle(form) != nullptr && ::IsDialogMessageW(form, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

std::string TNativeApplication::ExecutableFileName() const
{
    const std::wstring path = ExecutablePath();
    return Utf8(path.substr(path.find_last_of(L"\\/") + 1));
}

int TNativeApplication::Run(TForm& mainForm)
{
    mainWindow_ = mainForm.Native().Handle();
    ::ShowWindow(mainWindow_, SW_SHOWNORMAL);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    mainWindow_ = nullptr;
    return static_cast<int>(message.wParam);
}

// What is posted while messages are dispatched waits for the next call, or a
// call that queues itself would hold this one for good: the messages posted up
// to this call's mark, then the input, painting and timers that are due.
void TNativeApplication::ProcessMessages()
{
    static WPARAM calls = 0;
    const WPARAM mark = ++calls;
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_DISPATCHMARK, mark, 0);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the loop that waits for it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (message.hwnd == nullptr && message.message == WM_DISPATCHMARK) {
            // An earlier call's, left when a loop inside it took the queue.
            if (message.wParam == mark)
                break;
            continue;
        }
        Dispatch(message);
    }
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_PAINT | PM_QS_SENDMESSAGE))
        Dispatch(message);
    while (::PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        Dispatch(message);
}

void TNativeApplication::Quit()
{
    if (mainWindow_ != nullptr)
        ::PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
}

void TNativeApplication::ShowBox(TBoxKind kind, const std::string& caption, const std::string& text)
{
    ShowMessageBox(Utf16(caption), Utf16(text), kind == TBoxKind::Error ? MB_ICONERROR : MB_ICONINFORMATION);
}

std::string LowerCase(const std::string& text)
{
    std::wstring lower = Utf16(text);
    ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    return Utf8(lower);
}
