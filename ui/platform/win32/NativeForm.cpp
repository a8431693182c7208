/*
 * Builds and runs the Win32 window behind one form from its description: a window class per form
 * name, a menu bar, one child window per control, each wrapped in a component added to the form,
 * and fonts, places and sizes scaled from the text height measured at the window's DPI. The static
 * Procedure ties the object to its window at WM_NCCREATE through GWLP_USERDATA and hands every
 * later message to WindowProc, whose On* handlers run the description's events through
 * Application().RunHandler. ShowModal runs a nested message loop until OnClose sets closed_, and
 * Queue posts one message per call, which OnQueuedCall answers by running the oldest call.
 */
#include "NativeForm.h"

#include "Application.h"
#include "Forms.h"
#include "NativeApplication.h"
#include "Screen.h"
#include "Win32Controls.h"
#include "WindowPlacement.h"

#include "SystemText.h"
#include "win32/WideText.h"

#include <commctrl.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

// A control's identifier is this plus its index in description_.controls, so the third control
// gets 103; OnCommand tells a control's notification from a menu item's by the control handle in
// lParam, not by the identifier.
constexpr int FirstControlId = 101;
// A menu item's identifier is this plus its index in description_.menu, drop-down headers
// included: for the items File and Open, File gets 201 and Open 202.
constexpr int FirstMenuItemId = 201;
// A call Queue() holds, to be run as the loop dispatches this.
constexpr UINT WM_QUEUEDCALL = WM_APP;

// Reads the thread's last error when called, so it has to be called straight after the failing
// call, before anything else can change that error.
std::runtime_error CannotOpen()
{
    return std::runtime_error("cannot open the window: " + SystemReason(static_cast<int>(::GetLastError())));
}

// Registers a class once per name in the process; later forms of the same name reuse it, with the
// procedure of the first call. For formName "Main" the class is L"TMain".
std::wstring RegisterFormClass(const char* formName, WNDPROC procedure)
{
    static std::set<std::wstring> registered;
    std::wstring name = L"T" + Utf16(formName);
    if (!registered.insert(name).second)
        return name;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands for that colour's brush; the same face colour is what
    // OnLabelColour paints labels on.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name.c_str();
    ::RegisterClassExW(&windowClass);
    return name;
}

// A click would give a speed button the focus: it goes straight back where it was.
LRESULT CALLBACK SpeedButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // wParam is the window that lost the focus; when it is zero, no window had it and the button
    // keeps the focus.
    if (message == WM_SETFOCUS && wParam != 0) {
        ::SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

// A window's device context with a font chosen in it, to measure text by.
class TMeasuringContext {
public:
    // The members are initialised in declaration order, so GetDC runs before SelectObject uses
    // dc_.
    TMeasuringContext(HWND window, HFONT font)
        : window_(window), dc_(::GetDC(window)), before_(::SelectObject(dc_, font))
    {
    }
    // The old font goes back in before the DC is released, so the measuring font is no longer
    // selected anywhere when Layout lets it go.
    ~TMeasuringContext()
    {
        ::SelectObject(dc_, before_);
        ::ReleaseDC(window_, dc_);
    }
    TMeasuringContext(const TMeasuringContext&) = delete;
    TMeasuringContext& operator=(const TMeasuringContext&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ before_;
};

// DT_CALCRECT measures without drawing; wrapping text keeps width and grows downward, single-line
// text reports its own width. DT_NOPREFIX counts an ampersand as text, as SS_NOPREFIX shows it.
// For width 100 and text that wraps onto two 15-pixel lines, the result is {100, 30}.
SIZE TextSize(HWND control, HFONT font, const std::wstring& text, bool wrapping, int width)
{
    const TMeasuringContext dc(control, font);
    RECT box{0, 0, width, 0};
    ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &box,
                DT_CALCRECT | DT_NOPREFIX | (wrapping ? DT_WORDBREAK : DT_SINGLELINE));
    return {wrapping ? width : box.right, box.bottom};
}

// The font's full line height at this window's DC, which Layout compares with DesignTextHeight.
int TextHeight(HWND window, HFONT font)
{
    const TMeasuringContext dc(window, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc.Get(), &metrics);
    return metrics.tmHeight;
}

}

// Procedure clears handle at WM_NCDESTROY, so a window the system already destroyed, with its
// owner or by OnClose, is not destroyed again.
TNativeForm::TWindow::~TWindow()
{
    if (handle != nullptr)
        ::DestroyWindow(handle);
}

// A tool window is a popup with a small caption; any other form is an overlapped window that does
// not paint over its controls.
TNativeForm::TNativeForm(TForm& form, const TFormDescription& description, TForm* owner)
    : form_(form)
    , description_(description)
    , owner_(owner)
    , style_(description.borderStyle == TBorderStyle::ToolWindow ? WS_POPUP | WS_CAPTION | WS_SYSMENU
                                                                 : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN)
    , exStyle_(description.borderStyle == TBorderStyle::ToolWindow ? WS_EX_TOOLWINDOW : 0)
{
    const std::wstring className = RegisterFormClass(description.name, &TNativeForm::Procedure);
    // Built before the window so that CreateWindowExW takes it; until then TMenu owns it and frees
    // it if creation fails or throws.
    TMenu menu = MakeMenu();
    // this is the creation parameter Procedure reads at WM_NCCREATE, so Handle() already works
    // during CreateWindowExW.
    if (::CreateWindowExW(exStyle_, className.c_str(), Utf16(description.caption).c_str(), style_, CW_USEDEFAULT,
                          CW_USEDEFAULT, 0, 0, owner != nullptr ? owner->Native().Handle() : nullptr, menu.get(),
                          ::GetModuleHandleW(nullptr), this)
        == nullptr)
        throw CannotOpen();
    // The window's now, destroyed with it.
    static_cast<void>(menu.release());

    // In description order, so identifiers and z-order, and with it the tab order, follow the
    // description.
    for (std::size_t index = 0; index < description.controls.size(); ++index)
        AddControl(index);
    // Only once every control exists, since a label may name a field that comes after it.
    PlaceLabelsBeforeTheirFields();
    // Components for the items MakeMenu inserted, with the same identifiers, so OnCommand and the
    // components agree.
    for (std::size_t index = 0; index < description.menu.size(); ++index)
        form.Add(std::make_unique<TWin32MenuItem>(description.menu[index].name, Handle(),
                                                  FirstMenuItemId + static_cast<UINT>(index)));
    for (const TFileDialogDescription& dialog : description.dialogs)
        AddDialog(dialog);
    SetAcceptDrops(true);
    // Sized at the window's DPI before Centre, which centres the final size.
    Layout(::GetDpiForWindow(Handle()));
    Centre();
}

TNativeForm::~TNativeForm() = default;

// Returns null when there is no menu, so the window has no bar. Items with no parent become
// drop-downs on the bar; the rest go into the drop-down they name, which must come earlier, or a
// logic_error is thrown and TMenu frees the bar.
TMenu TNativeForm::MakeMenu() const
{
    if (description_.menu.empty())
        return nullptr;
    TMenu bar(::CreateMenu());
    std::vector<std::pair<std::string_view, HMENU>> dropDowns;
    UINT id = FirstMenuItemId;
    for (const TMenuItemDescription& item : description_.menu) {
        // Kept in a local, as dwTypeData points into it while InsertMenuItemW copies it.
        std::wstring caption = Utf16(item.caption);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING;
        // Incremented for every item, headers too, so id minus FirstMenuItemId is the item's
        // index, as OnCommand reads it.
        info.wID = id++;
        info.dwTypeData = caption.data();
        if (item.parent == nullptr) {
            TMenu dropDown(::CreatePopupMenu());
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = dropDown.get();
            // The drop-down is released to the bar only once inserted; otherwise TMenu destroys it
            // at the end of the loop body.
            if (::InsertMenuItemW(bar.get(), static_cast<UINT>(::GetMenuItemCount(bar.get())), TRUE, &info))
                dropDowns.emplace_back(item.name, dropDown.release());
            continue;
        }
        // Matched by the text of the name, since string_view compares contents.
        const auto parent = std::find_if(dropDowns.begin(), dropDowns.end(),
                                         [&](const auto& dropDown) { return dropDown.first == item.parent; });
        if (parent == dropDowns.end())
            throw std::logic_error("no such menu: " + std::string(item.parent));
        ::InsertMenuItemW(parent->second, static_cast<UINT>(::GetMenuItemCount(parent->second)), TRUE, &info);
    }
    return bar;
}

// Class and style by kind; a speed button has no WS_TABSTOP, so Tab passes it by. The control
// starts at zero size and Layout places it.
void TNativeForm::AddControl(std::size_t index)
{
    const TControlDescription& control = description_.controls[index];
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (control.kind) {
    case TControlKind::Label:
        style |= (control.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP) | SS_NOPREFIX;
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
    const HWND child = ::CreateWindowExW(exStyle, className, Utf16(control.text).c_str(), style, 0, 0, 0, 0, Handle(),
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstControlId + index)),
                                         ::GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr)
        throw CannotOpen();
    TComponent* component = nullptr;
    switch (control.kind) {
    case TControlKind::Label:
        component = &form_.Add(std::make_unique<TWin32Label>(control.name, child));
        break;
    case TControlKind::Edit:
        ::SendMessageW(child, EM_SETLIMITTEXT, 0, 0);
        component = &form_.Add(std::make_unique<TWin32Edit>(control.name, child));
        break;
    case TControlKind::SpeedButton:
        ::SetWindowSubclass(child, SpeedButtonProcedure, 0, 0);
        [[fallthrough]];
    case TControlKind::Button:
        component = &form_.Add(std::make_unique<TWin32Button>(control.name, child));
        break;
    }
    // TChild keeps references, so the description and the form's components must outlive this
    // object.
    children_.push_back({child, control, static_cast<TControl&>(*component)});
}

void TNativeForm::AddDialog(const TFileDialogDescription& dialog)
{
    // As the common dialogs take it: label, NUL, pattern, NUL, ...
    std::wstring filter;
    // Two file types give, for example, L"Text\0*.txt\0All\0*.*\0".
    for (const TFileType& type : FileTypes(dialog.filter))
        filter.append(Utf16(type.label)).append(1, L'\0').append(Utf16(type.patterns)).append(1, L'\0');
    form_.Add(std::make_unique<TWin32FileDialog>(dialog.name, Handle(), dialog.kind, Utf16(dialog.title),
                                                 std::move(filter)));
}

// SetWindowPos puts a window just behind the one it names, so the label goes right after the
// field's predecessor: for A, B, Field, Label it becomes A, B, Label, Field; a field at the top
// gets the label put at the top.
void TNativeForm::PlaceLabelsBeforeTheirFields()
{
    for (const TChild& label : children_) {
        if (label.description.focusControl == nullptr)
            continue;
        const TChild* field = ChildNamed(label.description.focusControl);
        if (field == nullptr)
            throw std::logic_error("no such control: " + std::string(label.description.focusControl));
        const HWND before = ::GetWindow(field->window, GW_HWNDPREV);
        if (before != label.window)
            ::SetWindowPos(label.window, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TNativeForm::Layout(UINT dpi)
{
    // New fonts go into a local list and replace fonts_ only after every control has been given
    // its new one.
    std::vector<TFont> fonts;
    const std::wstring fontName = Utf16(description_.font.name);
    const auto makeFont = [&](int height) {
        LOGFONTW font{};
        font.lfHeight = height;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        ::lstrcpynW(font.lfFaceName, fontName.c_str(), LF_FACESIZE);
        fonts.emplace_back(::CreateFontIndirectW(&font));
        return fonts.back().get();
    };
    // The design height scaled to the DPI: 13 at 120 DPI gives 16.
    const HFONT font = makeFont(::MulDiv(description_.font.height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
    // Measured over designed height: a font measuring 16 pixels gives 16 / 13, about 1.23, and
    // every design size is scaled by that, not by the DPI.
    const double ratio = static_cast<double>(TextHeight(Handle(), font)) / DesignTextHeight;

    for (const TChild& child : children_) {
        const TControlDescription& control = child.description;
        // A control's own font height is scaled by the same ratio, not by the DPI.
        const HFONT own = control.fontHeight != 0 ? makeFont(Scaled(control.fontHeight, ratio)) : font;
        ::SendMessageW(child.window, WM_SETFONT, reinterpret_cast<WPARAM>(own), TRUE);
        SIZE size{Scaled(control.bounds.width, ratio), Scaled(control.bounds.height, ratio)};
        // Labels take the size of their text; a wrapping one keeps its width.
        if (control.kind == TControlKind::Label)
            size = TextSize(child.window, own, Utf16(control.text), control.wordWrap, size.cx);
        ::SetWindowPos(child.window, nullptr, Scaled(control.bounds.left, ratio), Scaled(control.bounds.top, ratio),
                       size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Destroys the previous fonts, which no control uses any more.
    fonts_ = std::move(fonts);

    // The frame and menu bar around the client area, as this setting draws
    // them; what they take otherwise (a menu bar of another height) is made up.
    const SIZE client{Scaled(description_.clientWidth, ratio), Scaled(description_.clientHeight, ratio)};
    RECT frame{0, 0, client.cx, client.cy};
    ::AdjustWindowRectExForDpi(&frame, style_, ::GetMenu(Handle()) != nullptr, exStyle_, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT now;
    ::GetClientRect(Handle(), &now);
    // A menu bar that wraps onto more lines takes more than AdjustWindowRectExForDpi allowed; if
    // 400 client pixels were asked and 380 came out, the window grows by 20.
    if (now.right != client.cx || now.bottom != client.cy)
        ::SetWindowPos(Handle(), nullptr, 0, 0, width + client.cx - now.right, height + client.cy - now.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Over the owner's centre only when the description asks and there is an owner; otherwise at the
// point WorkAreaCentre gives for this window.
void TNativeForm::Centre()
{
    if (description_.position == TPosition::OwnerFormCenter && owner_ != nullptr) {
        RECT frame;
        ::GetWindowRect(owner_->Native().Handle(), &frame);
        MoveCentredOn(Handle(), {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    } else {
        MoveCentredOn(Handle(), WorkAreaCentre(Handle()));
    }
}

// Only a window whose procedure is Procedure has a TNativeForm pointer in GWLP_USERDATA; for any
// other window that slot may hold anything.
TNativeForm* TNativeForm::FromHandle(HWND window)
{
    if (::GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&TNativeForm::Procedure))
        return nullptr;
    return reinterpret_cast<TNativeForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

const TNativeForm::TChild* TNativeForm::ChildOf(HWND window) const
{
    for (const TChild& child : children_) {
        if (child.window == window)
            return &child;
    }
    return nullptr;
}

const TNativeForm::TChild* TNativeForm::ChildNamed(std::string_view name) const
{
    for (const TChild& child : children_) {
        if (child.description.name == name)
            return &child;
    }
    return nullptr;
}

TControl* TNativeForm::ActiveControl() const
{
    // While the form is not active, the control that gets the focus when it is again.
    const TChild* child = ChildOf(::GetActiveWindow() == Handle() ? ::GetFocus() : focus_);
    return child != nullptr ? &child->control : nullptr;
}

// Focuses each child standing for control; nothing happens when none does.
void TNativeForm::SetActiveControl(const TControl& control)
{
    for (const TChild& child : children_) {
        if (&child.control == &control)
            ::SetFocus(child.window);
    }
}

// Drops are taken only when accept is set and the form or a control has a drop handler, so a form
// without one shows the no-drop cursor.
void TNativeForm::SetAcceptDrops(bool accept)
{
    bool takesDrops = description_.onDropFile != nullptr;
    for (const TChild& child : children_)
        takesDrops = takesDrops || child.description.onDropFile != nullptr;
    ::DragAcceptFiles(Handle(), accept && takesDrops);
}

std::string TNativeForm::Caption() const
{
    return WindowText(Handle());
}

void TNativeForm::Close()
{
    ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

// The loop ends when OnClose sets closed_. A WM_QUIT ends it too and is posted again after the
// form hides, so that Run's loop also ends.
void TNativeForm::ShowModal()
{
    if (owner_ == nullptr)
        throw std::logic_error("only a form with an owner is shown modally");
    // Reset so that a form shown again runs its loop again.
    closed_ = false;
    ::EnableWindow(owner_->Native().Handle(), FALSE);
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
    MSG message;
    bool quit = false;
    while (!closed_) {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        TNativeApplication::Dispatch(message);
    }
    EndShowing();
    if (quit)
        ::PostQuitMessage(static_cast<int>(message.wParam));
}

// As EndDialog ends a dialog: the owner enabled and active before the form
// hides, so that it, not another program, has the input.
void TNativeForm::EndShowing()
{
    const HWND owner = owner_->Native().Handle();
    ::EnableWindow(owner, TRUE);
    // Only when this form is active, so activation is not taken from another program.
    if (::GetActiveWindow() == Handle())
        ::SetActiveWindow(owner);
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// Each call runs once the current message returns to a loop, one per posted message, oldest first;
// calls still queued when the window is destroyed never run.
void TNativeForm::Queue(std::function<void()> call)
{
    queued_.push_back(std::move(call));
    ::PostMessageW(Handle(), WM_QUEUEDCALL, 0, 0);
}

void TNativeForm::RunHandler(TNotifyEvent event)
{
    Application().RunHandler([&] { event(form_); });
}

// Messages before WM_NCCREATE find no object and get default handling; WM_NCDESTROY clears the
// slot and the handle, so nothing reaches the object after its window is gone.
LRESULT CALLBACK TNativeForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TNativeForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_.handle = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TNativeForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_.handle = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return form->WindowProc(message, wParam, lParam);
}

LRESULT TNativeForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETFONT:
        // As a dialog answers: the font its controls take unless they have their own.
        return fonts_.empty() ? 0 : reinterpret_cast<LRESULT>(fonts_.front().get());
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam)))
            return TRUE;
        break;
    case WM_CTLCOLORSTATIC:
        // A read-only edit box asks too; it keeps the system's colours.
        if (const TChild* label = ChildOf(reinterpret_cast<HWND>(lParam));
            label != nullptr && label->description.kind == TControlKind::Label)
            return OnLabelColour(reinterpret_cast<HDC>(wParam), *label);
        break;
    case WM_ACTIVATE:
        // Both WA_ACTIVE and WA_CLICKACTIVE count as active; the default handling is skipped, and
        // OnActivate sets the focus instead.
        OnActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_COMMAND:
        if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)))
            return 0;
        break;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DPICHANGED:
        // HIWORD of wParam is the new vertical DPI; lParam points to the rectangle the system
        // suggests.
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_QUEUEDCALL:
        OnQueuedCall();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(Handle(), message, wParam, lParam);
}

// Over the client area and its controls; the title bar, frame and menu keep theirs.
bool TNativeForm::OnSetCursor(HWND over, UINT hit)
{
    // Only while the screen cursor is the hourglass, over the client area or any control;
    // returning false leaves the cursor to the default handling.
    if (TScreen::Cursor() != crHourGlass || (hit != HTCLIENT && over == Handle()))
        return false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

LRESULT TNativeForm::OnLabelColour(HDC dc, const TChild& label)
{
    ::SetTextColor(dc, label.description.color == TColor::Gray ? RGB(128, 128, 128) : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

// On losing activation it remembers the focused child; on gaining it, that child gets the focus
// again, or the first tab stop when there is none.
void TNativeForm::OnActivate(bool active)
{
    if (!active) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Handle(), focus))
            focus_ = focus;
    } else {
        ::SetFocus(focus_ != nullptr ? focus_ : ::GetNextDlgTabItem(Handle(), nullptr, FALSE));
    }
}

// True when the command was handled. Controls count only when clicked and given an onClick; menu
// commands come with code 0 and no control.
bool TNativeForm::OnCommand(UINT id, UINT code, HWND control)
{
    // Enter, sent as IDOK since no button is the default one: a focused button is pressed.
    if (id == IDOK && code == BN_CLICKED) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Handle(), focus)
            && (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
            ::SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
    }
    if (control != nullptr) {
        const TChild* child = ChildOf(control);
        if (child == nullptr || code != BN_CLICKED || child->description.onClick == nullptr)
            return false;
        RunHandler(child->description.onClick);
        return true;
    }
    // For id 203 the item is 2; an id below FirstMenuItemId wraps to a huge value, which the next
    // test turns away.
    const std::size_t item = id - FirstMenuItemId;
    if (code != 0 || id < FirstMenuItemId || item >= description_.menu.size()
        || description_.menu[item].onClick == nullptr)
        return false;
    RunHandler(description_.menu[item].onClick);
    return true;
}

// A single file: on an edit box that takes one, for it; anywhere else, for the form.
void TNativeForm::OnDropFiles(HDROP drop)
{
    const TDrop finished(drop);
    // 0xFFFFFFFF asks for the number of files; a drop of none or several is ignored.
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1)
        return;
    // The length leaves out the terminator, so the buffer size passed is one more, which the
    // string's storage provides.
    std::wstring path(::DragQueryFileW(drop, 0, nullptr, 0), L'\0');
    ::DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size() + 1));
    POINT at{};
    ::DragQueryPoint(drop, &at);
    // DragQueryPoint gives client coordinates; over no control the form itself comes back, ChildOf
    // finds nothing and the form's handler is taken.
    const TChild* on = ChildOf(::ChildWindowFromPointEx(Handle(), at, CWP_SKIPINVISIBLE));
    const TDropFileEvent event = on != nullptr && on->description.onDropFile != nullptr ? on->description.onDropFile
                                                                                       : description_.onDropFile;
    if (event != nullptr)
        Application().RunHandler([&] { event(form_, Utf8(path)); });
}

// The main form goes, unless a handler runs, and its loop ends; a modal form
// ends its showing. Only closing ends the loop: a form destroyed with its
// object leaves none to a loop that runs later.
void TNativeForm::OnClose()
{
    // A modal form is only hidden, so it can be shown again. The main form goes only if
    // MayCloseMainForm allows, and the quit message with code 0 ends Run's loop.
    if (owner_ != nullptr) {
        closed_ = true;
        // Gone at once, as the close box shows it, while the handler that closed it ends.
        EndShowing();
    } else if (Application().MayCloseMainForm()) {
        ::DestroyWindow(Handle());
        ::PostQuitMessage(0);
    }
}

// Where the system suggests, at the size the new setting gives.
void TNativeForm::OnDpiChanged(UINT dpi, const RECT& suggested)
{
    // Layout resizes at the new DPI; the move then keeps that size and takes only the suggested
    // top-left corner.
    Layout(dpi);
    ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TNativeForm::OnQueuedCall()
{
    if (queued_.empty())
        return;
    // Taken out before it runs, so the call can queue more calls or run a nested loop without
    // seeing itself at the front.
    const std::function<void()> call = std::move(queued_.front());
    queued_.pop_front();
    call();
}
