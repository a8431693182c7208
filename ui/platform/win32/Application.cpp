/*
 * Runs the program's Win32 message handling: the main loop in Run, a nested loop for each modal
 * form, and a pump that empties the queue. Every message passes through Dispatch, which gives the
 * program's own forms dialog-style keyboard handling. A WM_QUIT met by a nested loop or by the
 * pump is posted again, so the outer loop still ends with its exit code.
 */
#include "Application.h"

#include "Forms.h"
#include "MessageBox.h"
#include "Screen.h"

#include "StreamErrors.h"
#include "win32/WideText.h"

#include <vector>

std::wstring TApplication::Title() const
{
    // Starts at MAX_PATH and doubles the buffer while the path fills it. GetModuleFileNameW
    // truncates and returns the buffer size when the path does not fit.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return TitleFromExecutable(std::wstring(path.data(), length));
        path.resize(path.size() * 2);
    }
}

int TApplication::Run(TForm& mainForm)
{
    mainForm_ = mainForm.Handle();
    RequestMet();
    ::ShowWindow(mainForm_, SW_SHOWNORMAL);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    mainForm_ = nullptr;
    RequestMet();
    // WM_QUIT's wParam carries the exit code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}

void TApplication::ProcessMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the loop that waits for it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

void TApplication::Dispatch(MSG& message)
{
    // Tab, Enter, the space bar and access keys as in a dialog, in whichever
    // of the program's forms has the message.
    const HWND form = ::GetAncestor(message.hwnd, GA_ROOT);
    // IsDialogMessageW is used only when the root ancestor of the message's window is one of the
    // program's forms.
    if (form != nullptr && TForm::FromHandle(form) != nullptr && ::IsDialogMessageW(form, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void TApplication::ShowModal(TForm& form)
{
    if (Terminated())
        return;
    // The owner is disabled while the form shows, as with a modal dialog. GetMessageW returns 0 on
    // WM_QUIT and -1 on failure; either ends the loop, and the quit is posted again after cleanup.
    const TDefaultCursorWhileOpen defaultCursor;
    const HWND owner = ::GetWindow(form.Handle(), GW_OWNER);
    if (owner != nullptr)
        ::EnableWindow(owner, FALSE);
    ::ShowWindow(form.Handle(), SW_SHOWNORMAL);
    MSG message;
    bool quit = false;
    while (!form.Closed()) {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        Dispatch(message);
    }
    // Enabled before the form goes, so that the owner, not another program, is activated.
    if (owner != nullptr)
        ::EnableWindow(owner, TRUE);
    ::ShowWindow(form.Handle(), SW_HIDE);
    if (quit)
        ::PostQuitMessage(static_cast<int>(message.wParam));
}

void TApplication::ShowException(const std::exception& error)
{
    const TDefaultCursorWhileOpen defaultCursor;
    ShowErrorBox(Title(), Utf16(ErrorDisplayText(error.what())));
}

void TApplication::EndNow()
{
    // The close request is posted, so it runs from the loop; with no main form running, nothing
    // happens.
    if (mainForm_ != nullptr)
        ::PostMessageW(mainForm_, WM_CLOSE, 0, 0);
}

TApplication& Application()
{
    static TApplication application;
    return application;
}

// The name is cut at its first full stop and the characters after the first are lowered. For
// example, C:\Apps\MYTOOL.v2.EXE gives MYTOOL, then Mytool. A path with no separator is taken
// whole.
std::wstring TitleFromExecutable(const std::wstring& executablePath)
{
    const std::size_t folder = executablePath.find_last_of(L"\\/");
    std::wstring name = executablePath.substr(folder == std::wstring::npos ? 0 : folder + 1);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1)
        ::CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}
