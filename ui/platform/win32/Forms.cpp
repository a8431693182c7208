#include "Forms.h"

#include "Screen.h"

#include "SystemText.h"

#include <commctrl.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

namespace {

int Scaled(int value, double ratio)
{
    return static_cast<int>(std::lround(value * ratio));
}

void RegisterFormClass(const wchar_t* name, WNDPROC procedure)
{
    static std::set<std::wstring> registered;
    if (!registered.insert(name).second)
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    ::RegisterClassExW(&windowClass);
}

// A click would give a speed button the focus: it goes straight back where it was.
LRESULT CALLBACK SpeedButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_SETFOCUS && wParam != 0) {
        ::SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

SIZE TextSize(HWND control, HFONT font, const std::wstring& text, bool wrapping, int width)
{
    const HDC dc = ::GetDC(control);
    const HGDIOBJ before = ::SelectObject(dc, font);
    RECT box{0, 0, width, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                DT_CALCRECT | DT_NOPREFIX | (wrapping ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(dc, before);
    ::ReleaseDC(control, dc);
    return {wrapping ? width : box.right, box.bottom};
}

int TextHeight(HWND window, HFONT font)
{
    const HDC dc = ::GetDC(window);
    const HGDIOBJ before = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::ReleaseDC(window, dc);
    return metrics.tmHeight;
}

void MoveCentredOn(HWND window, POINT centre)
{
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(window, nullptr, centre.x - width / 2, centre.y - height / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}

TForm::TForm(const TFormDescription& form, std::span<const TControlDescription> controls, HWND owner, HMENU menu)
    : form_(form), controls_(controls.begin(), controls.end())
{
    RegisterFormClass(form.className, &TForm::Procedure);
    handle_ = ::CreateWindowExW(form.exStyle, form.className, form.caption, form.style, CW_USEDEFAULT, CW_USEDEFAULT,
                                0, 0, owner, menu, ::GetModuleHandleW(nullptr), this);
    if (handle_ == nullptr)
        throw std::runtime_error("cannot open the window: " + SystemReason(static_cast<int>(::GetLastError())));
    for (const TControlDescription& control : controls_)
        AddControl(control);
    Layout(::GetDpiForWindow(handle_));
}

void TForm::Layout(UINT dpi)
{
    std::vector<TFont> fonts;
    const auto makeFont = [&](int height) {
        LOGFONTW description{};
        description.lfHeight = height;
        description.lfWeight = FW_NORMAL;
        description.lfCharSet = DEFAULT_CHARSET;
        ::lstrcpynW(description.lfFaceName, form_.fontName, LF_FACESIZE);
        fonts.emplace_back(::CreateFontIndirectW(&description));
        return fonts.back().get();
    };
    const HFONT font = makeFont(::MulDiv(form_.fontHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const double ratio = static_cast<double>(TextHeight(handle_, font)) / DesignTextHeight;

    for (const TControlDescription& control : controls_) {
        const HWND child = Control(control.id);
        const HFONT own = control.ownFontHeight != 0 ? makeFont(Scaled(control.ownFontHeight, ratio)) : font;
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(own), TRUE);
        SIZE size{Scaled(control.width, ratio), Scaled(control.height, ratio)};
        // Labels take the size of their text.
        if (control.kind == TControlKind::Label || control.kind == TControlKind::WrappingLabel)
            size = TextSize(child, own, control.text, control.kind == TControlKind::WrappingLabel, size.cx);
        ::SetWindowPos(child, nullptr, Scaled(control.left, ratio), Scaled(control.top, ratio), size.cx, size.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fonts_ = std::move(fonts);

    // The frame and menu bar around the client area, as this setting draws
    // them; what they take otherwise (a menu bar of another height) is made up.
    const SIZE client{Scaled(form_.clientWidth, ratio), Scaled(form_.clientHeight, ratio)};
    RECT frame{0, 0, client.cx, client.cy};
    ::AdjustWindowRectExForDpi(&frame, form_.style, ::GetMenu(handle_) != nullptr, form_.exStyle, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT now;
    ::GetClientRect(handle_, &now);
    if (now.right != client.cx || now.bottom != client.cy)
        ::SetWindowPos(handle_, nullptr, 0, 0, width + client.cx - now.right, height + client.cy - now.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::~TForm()
{
    if (::IsWindow(handle_))
        ::DestroyWindow(handle_);
}

TForm* TForm::FromHandle(HWND window)
{
    return reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TForm::AddControl(const TControlDescription& control)
{
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (control.kind) {
    case TControlKind::Label:
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        break;
    case TControlKind::WrappingLabel:
        style |= SS_LEFT | SS_NOPREFIX;
        break;
    case TControlKind::Edit:
        className = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case TControlKind::Button:
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    case TControlKind::SpeedButton:
        className = L"BUTTON";
        style |= BS_PUSHBUTTON;
        break;
    }
    const HWND child = ::CreateWindowExW(exStyle, className, control.text, style, 0, 0, 0, 0, handle_,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                         ::GetModuleHandleW(nullptr), nullptr);
    if (control.kind == TControlKind::Edit)
        ::SendMessageW(child, EM_SETLIMITTEXT, 0, 0);
    if (control.kind == TControlKind::SpeedButton)
        ::SetWindowSubclass(child, SpeedButtonProcedure, 0, 0);
}

void TForm::CenterOnScreen()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(handle_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    MoveCentredOn(handle_, {(area.left + area.right) / 2, (area.top + area.bottom) / 2});
}

void TForm::CenterOver(HWND owner)
{
    RECT frame;
    ::GetWindowRect(owner, &frame);
    MoveCentredOn(handle_, {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        // Over the client area and its controls; the title bar, frame and menu keep theirs.
        if (TScreen::Cursor() == crHourGlass && (LOWORD(lParam) == HTCLIENT || reinterpret_cast<HWND>(wParam) != handle_)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        wchar_t className[8] = {};
        ::GetClassNameW(control, className, 8);
        if (::lstrcmpiW(className, L"STATIC") != 0)
            break;
        const auto dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, LabelColour(::GetDlgCtrlID(control)));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(handle_, focus))
                focus_ = focus;
        } else {
            ::SetFocus(focus_ != nullptr ? focus_ : ::GetNextDlgTabItem(handle_, nullptr, FALSE));
        }
        return 0;
    case WM_COMMAND:
        // Enter, sent as IDOK since no button is the default one.
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
            const HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(handle_, focus)
                && (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
                ::SendMessageW(focus, BM_CLICK, 0, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        closed_ = true;
        return 0;
    case WM_DPICHANGED: {
        // Where the system suggests, at the size the new setting gives.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        Layout(HIWORD(wParam));
        ::SetWindowPos(handle_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    TForm* form = FromHandle(window);
    if (form == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return form->WindowProc(message, wParam, lParam);
}
