#include "WindowTestSupport.h"

#include "Application.h"
#include "NativeForm.h"
#include "Screen.h"
#include "ufrmAbout.h"
#include "ufrmMain.h"

#include "WindowsTestSupport.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

// What only the Win32 window has: its controls are the system's own, its
// scale follows the screen it is on, its texts are UTF-16.
namespace {

RECT PlaceInParent(HWND control)
{
    RECT place;
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The height a window's font was asked for.
int FontHeight(HWND window)
{
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

// What the forms' sizes become at dpi: their text (MS Sans Serif, 11 pixels
// at 96 dots an inch) asked for at the same point size, and the sizes grown by
// the height that measures against the design's.
struct TScale {
    int fontHeight;
    int textHeight;
    int operator()(int size) const { return static_cast<int>(std::lround(size * textHeight / double(DesignTextHeight))); }
};

TScale ScaleAt(UINT dpi)
{
    LOGFONTW description{};
    description.lfHeight = ::MulDiv(-11, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(description.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    const HFONT font = ::CreateFontIndirectW(&description);
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ before = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    return {description.lfHeight, static_cast<int>(metrics.tmHeight)};
}

// A control as designed at 96 dots an inch. A label's size is its text's: one
// line of the form's font high, or lines of its own width when it wraps.
struct TControlAt {
    int id;
    TBounds design;
    enum TSize { Fixed, Line, Lines2, Own } size;
    int fontHeight = 0; // 0 for the form's
};

struct TFormAt {
    const char* name;
    bool about;
    int clientWidth, clientHeight;
    std::vector<TControlAt> controls;
};

void PrintTo(const TFormAt& form, std::ostream* out)
{
    *out << form.name;
}

class FormMovedToAnotherScale : public WindowTest, public testing::WithParamInterface<TFormAt> {
protected:
    FormMovedToAnotherScale()
    {
        ShowForm(main);
        if (GetParam().about)
            about = std::make_unique<TfrmAbout>(main);
    }

    HWND Window() const { return about != nullptr ? about->Native().Handle() : main.Native().Handle(); }

    TfrmMain main;
    std::unique_ptr<TfrmAbout> about;
};

// Moved to a screen of another scale, and back, the form is as if it had been
// made there: its fonts, every place and size and its client area; and it goes
// where the system suggests.
TEST_P(FormMovedToAnotherScale, IsAsIfMadeThere)
{
    const HWND form = Window();
    ASSERT_EQ(::GetDpiForWindow(form), 96u) << "the design's sizes are those at 96 dots an inch";
    for (const UINT dpi : {144u, 120u, 96u}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const TScale scale = ScaleAt(dpi);
        ASSERT_NEAR(scale.textHeight / double(DesignTextHeight), dpi / 96.0, 0.1) << "the measure is not the forms' text";
        const RECT suggested{40 + static_cast<int>(dpi), 30, 1000, 600};
        ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

        RECT frame, client;
        ::GetWindowRect(form, &frame);
        ::GetClientRect(form, &client);
        EXPECT_EQ(frame.left, suggested.left);
        EXPECT_EQ(frame.top, suggested.top);
        EXPECT_EQ(client.right, scale(GetParam().clientWidth));
        EXPECT_EQ(client.bottom, scale(GetParam().clientHeight));
        for (const TControlAt& expected : GetParam().controls) {
            SCOPED_TRACE(expected.id);
            const HWND control = ::GetDlgItem(form, expected.id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(FontHeight(control), expected.fontHeight == 0 ? scale.fontHeight : scale(expected.fontHeight));
            const RECT place = PlaceInParent(control);
            EXPECT_EQ(place.left, scale(expected.design.left));
            EXPECT_EQ(place.top, scale(expected.design.top));
            switch (expected.size) {
            case TControlAt::Fixed:
                EXPECT_EQ(place.right - place.left, scale(expected.design.width));
                EXPECT_EQ(place.bottom - place.top, scale(expected.design.height));
                break;
            case TControlAt::Line:
                EXPECT_EQ(place.bottom - place.top, scale.textHeight);
                break;
            case TControlAt::Lines2:
                EXPECT_EQ(place.right - place.left, scale(expected.design.width));
                EXPECT_EQ(place.bottom - place.top, 2 * scale.textHeight);
                break;
            case TControlAt::Own:
                EXPECT_GT(place.bottom - place.top, scale.textHeight);
                break;
            }
        }
    }
}

// The controls' identifiers are 101 on, in the description's order.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormMovedToAnotherScale,
    testing::Values(TFormAt{"Main", false, 609, 98,
                            {{101, {8, 8, 40, 13}, TControlAt::Line},
                             {102, {8, 32, 59, 13}, TControlAt::Line},
                             {103, {80, 8, 497, 21}, TControlAt::Fixed},
                             {104, {80, 32, 497, 21}, TControlAt::Fixed},
                             {105, {576, 8, 23, 22}, TControlAt::Fixed},
                             {106, {576, 32, 23, 22}, TControlAt::Fixed},
                             {107, {524, 64, 75, 25}, TControlAt::Fixed}}},
                    TFormAt{"About", true, 233, 153,
                            {{101, {8, 8, 88, 24}, TControlAt::Own, -21},
                             {102, {11, 40, 214, 26}, TControlAt::Lines2, -11},
                             {103, {77, 72, 71, 13}, TControlAt::Line},
                             {104, {53, 96, 119, 13}, TControlAt::Line},
                             {105, {80, 120, 75, 25}, TControlAt::Fixed}}}),
    [](const auto& info) { return std::string(info.param.name); });

class Win32MainWindow : public MainWindow {
protected:
    ~Win32MainWindow() override { TScreen::SetCursor(crDefault); }
};

// A field holds UTF-16: a lone surrogate, as a Windows name may hold, comes
// back as the bytes that stand for it; bytes that are no such text are refused.
TEST_F(Win32MainWindow, FieldKeepsEveryWindowsNameAndRefusesOtherBytes)
{
    edtSource.SetText("\xed\xa0\x80x.bin");
    EXPECT_EQ(edtSource.Text(), "\xed\xa0\x80x.bin");
    const HWND field = ::GetDlgItem(form.Native().Handle(), 103);
    wchar_t shown[16] = {};
    ::GetWindowTextW(field, shown, 16);
    EXPECT_EQ(std::wstring(shown), std::wstring(1, wchar_t(0xD800)) + L"x.bin");

    EXPECT_THROW(edtSource.SetText("a\xff.bin"), std::runtime_error);
    EXPECT_EQ(edtSource.Text(), "\xed\xa0\x80x.bin");
}

// The error display names the file as the system reaches it, with the system's reason.
TEST_F(Win32MainWindow, FailureSaysTheSystemsReason)
{
    const std::string missing = Path("missing.rom");
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    form.OpenSourceWhenShown(missing);
    Application().ProcessMessages();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open file \"" + FullPathOf(missing) + "\". " + SystemMessage(ERROR_FILE_NOT_FOUND) + ".");
}

// Input as the mouse and the keyboard give it, which the system sends only
// where it may go, unlike a message posted to a window.
void ClickOnScreen(POINT at)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT click[3] = {};
    for (INPUT& input : click) {
        input.type = INPUT_MOUSE;
        input.mi.dx = ::MulDiv(at.x, 65535, width - 1);
        input.mi.dy = ::MulDiv(at.y, 65535, height - 1);
    }
    click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    click[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(3, click, sizeof(INPUT));
}

void TypeKey(WORD key)
{
    INPUT stroke[2] = {};
    for (INPUT& input : stroke) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
    }
    stroke[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, stroke, sizeof(INPUT));
}

// A point of the control on the screen that the window over it leaves uncovered.
bool UncoveredPoint(HWND control, HWND over, POINT& at)
{
    RECT place, covered;
    ::GetWindowRect(control, &place);
    ::GetWindowRect(over, &covered);
    at.y = (place.top + place.bottom) / 2;
    for (at.x = place.left + 4; at.x < place.right - 4; at.x += 4) {
        if (!::PtInRect(&covered, at))
            return true;
    }
    return false;
}

// Input as the mouse and the keyboard give it lands wherever the screen
// shows: its tests run alone.
class Win32MainWindowUnderRealInput : public Win32MainWindow {};

// While About is open the main window takes no input: a click on its field or
// on Go and a key typed after do nothing there; About keeps the keyboard, and
// Enter, typed last, reaches its button once what came before has been handled.
TEST_F(Win32MainWindowUnderRealInput, TakesNoClicksOrKeysWhileAboutIsOpen)
{
    const HWND main = form.Native().Handle();
    const HWND field = ::GetDlgItem(main, 103);
    const HWND go = ::GetDlgItem(main, 107);
    bool enabledWhileOpen = true;
    bool placed = false;
    bool closedByEnter = false;
    int boxes = 0;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        if (shown.Kind() != TShownWindow::TKind::Form) {
            ++boxes;
            CloseBox(shown);
            return;
        }
        TForm& about = shown.Form();
        const HWND aboutWindow = about.Native().Handle();
        enabledWhileOpen = ::IsWindowEnabled(main) != FALSE;
        POINT onField{}, onGo{};
        placed = UncoveredPoint(field, aboutWindow, onField) && UncoveredPoint(go, aboutWindow, onGo);
        if (placed) {
            ClickOnScreen(onField);
            TypeKey('X');
            ClickOnScreen(onGo);
            TypeKey(VK_RETURN);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (FormVisible(about) && std::chrono::steady_clock::now() < until) {
            Application().ProcessMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        closedByEnter = !FormVisible(about);
        if (!closedByEnter)
            about.Close();
    });

    form.FindComponent<TMenuItem>("mnuAbout").Click();

    ASSERT_TRUE(placed) << "About covers the field or Go";
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(edtSource.Text(), "");
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(::IsWindowEnabled(main));
}

struct THit {
    const char* name;
    UINT hit;
    bool hourGlass;
};

void PrintTo(const THit& place, std::ostream* out)
{
    *out << place.name;
}

class Win32PointerUnderTheHourglass : public Win32MainWindow, public testing::WithParamInterface<THit> {};

// The hourglass over the client area only; the title bar, frame and menu keep the system's pointer.
TEST_P(Win32PointerUnderTheHourglass, IsTheSystemsOutsideTheClientArea)
{
    const HWND window = form.Native().Handle();
    TScreen::SetCursor(crHourGlass);
    ::SetCursor(nullptr);
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(GetParam().hit, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT), GetParam().hourGlass);
}

INSTANTIATE_TEST_SUITE_P(Places, Win32PointerUnderTheHourglass,
                         testing::Values(THit{"ClientArea", HTCLIENT, true}, THit{"TitleBar", HTCAPTION, false},
                                         THit{"CloseBox", HTCLOSE, false}, THit{"Frame", HTBORDER, false},
                                         THit{"MenuBar", HTMENU, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}
