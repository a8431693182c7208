/*
 * Drives the program's main and about windows through real Win32 windows on the test thread and
 * checks their layout, scaling, menus, drops and what Go does. Modal boxes open inside handlers
 * that have not returned, so TDialogWatcher catches each dialog with a thread hook and hands it to
 * the test from a thread timer that the modal loop dispatches. TBoxCloser builds on it to read and
 * close message boxes, while letting a test take other dialogs itself. TScale derives the sizes
 * expected at another dpi from the measured height of the forms' text. Timer procedures take no
 * context, so the state they read or write lives in statics.
 */
#include "FileEnds.h"
#include "TestFiles.h"
#include "TestPipeReader.h"
#include "WindowsTestSupport.h"

#include "ControlIds.h"
#include "Application.h"
#include "ufrmAbout.h"
#include "ufrmMain.h"

#include "ConversionTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// The length asked for first sizes the string, and the count passed is one more, so the
// terminating null lands in the room std::wstring keeps past its size. Empty text gives an empty
// string.
std::wstring Text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)), L'\0');
    ::GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1));
    return text;
}

// The control's rectangle in its parent's client coordinates, as the layout tables give them.
// MapWindowPoints treats the RECT as its two corners and maps them from the screen (nullptr) into
// the parent.
RECT ClientPlace(HWND control)
{
    RECT place;
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// GetClientRect's left and top are zero, so right and bottom are the width and height.
SIZE ClientSize(HWND window)
{
    RECT client;
    ::GetClientRect(window, &client);
    return {client.right, client.bottom};
}

POINT Centre(const RECT& box)
{
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

RECT WindowRect(HWND window)
{
    RECT frame;
    ::GetWindowRect(window, &frame);
    return frame;
}

// The work area of the monitor that holds the window, or of the primary one when it is on none.
// Forms and boxes are checked to be centred on it.
RECT WorkArea(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

bool ReadOnly(HWND edit)
{
    return (::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0;
}

// What a modal box of the system's showed, read as it opened.
struct TBox {
    std::wstring caption;
    std::wstring text;
    // Counts Button children, so a box with OK alone counts one.
    int buttons = 0;
    // The system's stock icons are shared handles, so tests compare this with what LoadIconW
    // returns.
    HICON icon = nullptr;
    POINT centre{};
};

// Watches this thread's dialogs as they open, and hands each to the test once,
// which ends it: the modal loops of the handlers go on meanwhile.
class TDialogWatcher {
public:
    // Only one watcher may live at a time: the hook procedure gets no context and finds its
    // watcher through current_. The hook covers only this thread, where the form and its modal
    // loops run.
    explicit TDialogWatcher(std::function<void(HWND)> opened) : opened_(std::move(opened))
    {
        current_ = this;
        hook_ = ::SetWindowsHookExW(WH_CBT, &TDialogWatcher::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~TDialogWatcher()
    {
        ::UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    TDialogWatcher(const TDialogWatcher&) = delete;
    TDialogWatcher& operator=(const TDialogWatcher&) = delete;

private:
    // HCBT_ACTIVATE carries the window in wParam and can come again each time that window is
    // activated, so seen_ lets each dialog of the system's dialog class through once. The test's
    // callback runs later, from a 50 ms thread timer that the dialog's own modal loop dispatches,
    // not inside the activation.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        if (code == HCBT_ACTIVATE && current_ != nullptr && ::GetClassNameW(window, className, 16)
            && std::wstring(className) == L"#32770" && current_->seen_.insert(window).second) {
            // Once it has been placed and filled in.
            ::PostMessageW(window, WM_NULL, 0, 0);
            current_->pending_.push_back(window);
            ::SetTimer(nullptr, 0, 50, &TDialogWatcher::Due);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Each timer is killed as it fires. The pending list is swapped out first, so a dialog opened
    // from the callback goes into a fresh list with its own timer. One run serves every dialog
    // queued before it, and later timers find the list empty.
    static void CALLBACK Due(HWND, UINT, UINT_PTR timer, DWORD)
    {
        ::KillTimer(nullptr, timer);
        // The watcher may be gone before a timer it set fires.
        if (current_ == nullptr)
            return;
        std::vector<HWND> due;
        due.swap(current_->pending_);
        for (const HWND window : due)
            current_->opened_(window);
    }

    static inline TDialogWatcher* current_ = nullptr;
    HHOOK hook_;
    std::function<void(HWND)> opened_;
    std::set<HWND> seen_;
    std::vector<HWND> pending_;
};

// Message boxes, read and closed with their one button; any other dialog the
// test takes is left to it.
class TBoxCloser {
public:
    // By default no dialog is taken, so every dialog is read and closed.
    explicit TBoxCloser(std::function<bool(HWND)> takeDialog = [](HWND) { return false; })
        : watcher_([this, takeDialog](HWND box) {
            // A dialog the test takes is neither read nor closed here, so the test must end it
            // itself.
            if (takeDialog(box))
                return;
            TBox seen{Text(box), Text(::GetDlgItem(box, 0xFFFF))};
            // Walks the box's direct children. Each Button is counted, and a Static with the
            // SS_ICON style gives the icon it shows.
            for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
                wchar_t className[16] = {};
                ::GetClassNameW(child, className, 16);
                if (::lstrcmpiW(className, L"Button") == 0)
                    ++seen.buttons;
                if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ::lstrcmpiW(className, L"Static") == 0)
                    seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            }
            seen.centre = Centre(WindowRect(box));
            // IDOK is posted, not sent, so the box ends in its own loop after this callback
            // returns, and the handler that showed it then goes on.
            boxes.push_back(seen);
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        })
    {
    }

    // The boxes read, in the order they opened. Declared before watcher_, so it is built before
    // the hook can fill it and destroyed after the hook is gone.
    std::vector<TBox> boxes;

    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const TBox& box : boxes)
            texts.push_back(box.text);
        return texts;
    }

private:
    TDialogWatcher watcher_;
};

// The file dialogs move the current folder into the test's, where it would
// keep the folder from being removed.
class TCurrentFolderKept {
public:
    // With no buffer, GetCurrentDirectoryW gives the length including the terminating null. The
    // string is made that long, and the second call fills it, null included.
    TCurrentFolderKept() : before_(::GetCurrentDirectoryW(0, nullptr), L'\0')
    {
        ::GetCurrentDirectoryW(static_cast<DWORD>(before_.size()), before_.data());
    }
    // Puts the current folder back when the test ends.
    ~TCurrentFolderKept() { ::SetCurrentDirectoryW(before_.c_str()); }
    TCurrentFolderKept(const TCurrentFolderKept&) = delete;
    TCurrentFolderKept& operator=(const TCurrentFolderKept&) = delete;

private:
    std::wstring before_;
};

// Each test gets a fresh main form shown as the program shows it, a temporary folder, and its
// current folder back afterwards.
class MainWindow : public testing::Test {
protected:
    MainWindow() { ::ShowWindow(frmMain.Handle(), SW_SHOWNORMAL); }

    HWND Control(int id) const { return ::GetDlgItem(frmMain.Handle(), id); }
    void SetField(int id, const std::string& text) { ::SetWindowTextW(Control(id), TestWide(text).c_str()); }
    std::string Field(int id) const { return TestUtf8(Text(Control(id))); }
    void Click(int id) { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }

    // Go, then a close request from inside the run, through the pump; the loop's result.
    int GoThenClose()
    {
        // A TIMERPROC cannot capture, so the form reaches the lambda through this static.
        static HWND form = nullptr;
        form = frmMain.Handle();
        ::PostMessageW(Control(btnGoId), BM_CLICK, 0, 0);
        const UINT_PTR timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            ::PostMessageW(form, WM_CLOSE, 0, 0);
        });
        // Run dispatches the posted Go click, the run's own pumping lets the timer post WM_CLOSE,
        // and the loop ends when the form closes. The timer is killed again in case the loop ended
        // before it fired.
        const int result = Application().Run(frmMain);
        ::KillTimer(nullptr, timer);
        return result;
    }

    const TCurrentFolderKept currentFolder;
    TempFolder folder;
    TfrmMain frmMain;
};

// One control as laid out at 96 dpi. A right of 0 marks a label, whose size follows its text and
// is not fixed.
struct TControlPlace {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    RECT place;
    bool tabStop;
};

// At 96 dots an inch; a label's right and bottom are those of its text.
constexpr TControlPlace MainControls[] = {
    {lblSourceId, L"Static", L"Source :", {8, 8, 0, 0}, false},
    {lblDestId, L"Static", L"Destination :", {8, 32, 0, 0}, false},
    {edtSourceId, L"Edit", L"", {80, 8, 577, 29}, true},
    {edtDestId, L"Edit", L"", {80, 32, 577, 53}, true},
    {sbSourceId, L"Button", L"...", {576, 8, 599, 30}, false},
    {sbDestId, L"Button", L"...", {576, 32, 599, 54}, false},
    {btnGoId, L"Button", L"Go", {524, 64, 599, 89}, true},
};

// The height a window's font was asked for.
int FontHeight(HWND window)
{
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    // Negative for a character height, e.g. -11 for the forms' text at 96 dpi.
    return font.lfHeight;
}

// What a form's sizes become at dpi: its text (MS Sans Serif, 11 pixels at 96
// dots an inch, 13 high there) asked for at the same point size, and the
// sizes grown by the height that measures.
struct TScale {
    // The lfHeight asked for at that dpi, which each control using the forms' text must carry.
    int fontHeight;
    // The measured height of that font: 13 at 96 dpi, so dividing it by 13 gives the factor.
    int textHeight;
    // Rounds to nearest: with textHeight 16, scale(609) = round(609 × 16 / 13) = round(749.54) =
    // 750.
    int operator()(int size) const { return static_cast<int>(std::lround(size * textHeight / 13.0)); }
    // Left and top are scaled as points, and width and height as lengths, then right and bottom
    // are rebuilt from them. With textHeight 16, {80, 8, 577, 29} gives left 98, top 10, width
    // round(497 × 16 / 13) = 612 and height round(21 × 16 / 13) = 26, so {98, 10, 710, 36}.
    RECT operator()(const RECT& place) const
    {
        const int left = (*this)(place.left);
        const int top = (*this)(place.top);
        return {left, top, left + (*this)(place.right - place.left), top + (*this)(place.bottom - place.top)};
    }
};

TScale ScaleAt(UINT dpi)
{
    LOGFONTW description{};
    // The same point size at this dpi, rounded by MulDiv: at 120 dpi, -11 × 120 / 96 = -13.75 asks
    // for -14.
    description.lfHeight = ::MulDiv(-11, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(description.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    const HFONT font = ::CreateFontIndirectW(&description);
    const HDC dc = ::GetDC(nullptr);
    // Selected into a screen DC to be measured. The old font goes back before the DC is released
    // and the new one deleted, so no font is deleted while still selected.
    const HGDIOBJ before = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    return {description.lfHeight, static_cast<int>(metrics.tmHeight)};
}

// The system's word that the form is now on a screen of another scale, with the place it suggests.
void MoveToScreenAt(HWND form, UINT dpi, const RECT& suggested)
{
    ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Scales to move to in turn: larger, between, and back to where it was made.
constexpr UINT MovedDpis[] = {144, 120, 96};

// Each edge is compared on its own, so a failure names the one that is off.
void ExpectPlace(HWND control, const RECT& expected)
{
    const RECT place = ClientPlace(control);
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    EXPECT_EQ(place.right, expected.right);
    EXPECT_EQ(place.bottom, expected.bottom);
}

TEST_F(MainWindow, MatchesItsDescriptionAt96Dpi)
{
    const HWND form = frmMain.Handle();
    // On a screen of another scale the test stops here instead of failing on every size.
    ASSERT_EQ(::GetDpiForWindow(form), 96u) << "the sizes below are those at 96 pixels per inch";
    EXPECT_EQ(Text(form), L"Pairvane");
    const SIZE client = ClientSize(form);
    EXPECT_EQ(client.cx, 609);
    EXPECT_EQ(client.cy, 98);
    const LONG style = ::GetWindowLongW(form, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    // Allows one pixel, since halves are lost to integer division on both sides.
    const POINT centre = Centre(WindowRect(form));
    const POINT screen = Centre(WorkArea(form));
    EXPECT_NEAR(centre.x, screen.x, 1);
    EXPECT_NEAR(centre.y, screen.y, 1);

    for (const TControlPlace& expected : MainControls) {
        SCOPED_TRACE(TestUtf8(expected.text) + " " + std::to_string(expected.id));
        const HWND control = Control(expected.id);
        ASSERT_NE(control, nullptr);
        wchar_t className[16] = {};
        ::GetClassNameW(control, className, 16);
        EXPECT_EQ(::lstrcmpiW(className, expected.className), 0) << TestUtf8(className);
        EXPECT_EQ(Text(control), expected.text);
        EXPECT_EQ((::GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, expected.tabStop);
        const RECT place = ClientPlace(control);
        EXPECT_EQ(place.left, expected.place.left);
        EXPECT_EQ(place.top, expected.place.top);
        // Labels take the size of their text.
        if (expected.place.right != 0) {
            EXPECT_EQ(place.right, expected.place.right);
            EXPECT_EQ(place.bottom, expected.place.bottom);
        }
    }

    // Tab goes round the two fields and Go; the source field has the focus first.
    EXPECT_EQ(::GetFocus(), Control(edtSourceId));
    // GetNextDlgTabItem steps through WS_TABSTOP controls. These three checks close the cycle back
    // to the source field, so the labels and browse buttons are never reached.
    EXPECT_EQ(::GetNextDlgTabItem(form, Control(edtSourceId), FALSE), Control(edtDestId));
    EXPECT_EQ(::GetNextDlgTabItem(form, Control(edtDestId), FALSE), Control(btnGoId));
    EXPECT_EQ(::GetNextDlgTabItem(form, Control(btnGoId), FALSE), Control(edtSourceId));
}

// Moved to a screen of another scale, the window is as if it had been made
// there: its font, every place and size and its client area, where the system suggests.
TEST_F(MainWindow, TakesTheScaleOfTheScreenItMovesTo)
{
    const HWND form = frmMain.Handle();
    for (const UINT dpi : MovedDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const TScale scale = ScaleAt(dpi);
        // The measure is checked before it is used: the text height over 13 must follow dpi over
        // 96 to within 0.1, e.g. about 1.5 at 144.
        ASSERT_NEAR(scale.textHeight / 13.0, dpi / 96.0, 0.1) << "the measure is not the forms' text";
        // The left differs at each step, so a form that ignores the suggested place cannot pass by
        // staying where the last move put it.
        const RECT suggested{40 + static_cast<int>(dpi), 30, 1000, 400};
        MoveToScreenAt(form, dpi, suggested);

        const SIZE client = ClientSize(form);
        EXPECT_EQ(client.cx, scale(609));
        EXPECT_EQ(client.cy, scale(98));
        EXPECT_EQ(WindowRect(form).left, suggested.left);
        EXPECT_EQ(WindowRect(form).top, suggested.top);
        for (const TControlPlace& expected : MainControls) {
            SCOPED_TRACE(TestUtf8(expected.text) + " " + std::to_string(expected.id));
            const HWND control = Control(expected.id);
            // Every control, labels too, must carry the font asked for at this dpi.
            EXPECT_EQ(FontHeight(control), scale.fontHeight);
            if (expected.place.right != 0) {
                ExpectPlace(control, scale(expected.place));
                continue;
            }
            // A label, one line of the new font high.
            const RECT place = ClientPlace(control);
            EXPECT_EQ(place.left, scale(expected.place.left));
            EXPECT_EQ(place.top, scale(expected.place.top));
            // Only a label's height is fixed by its font, so its width is not checked.
            EXPECT_EQ(place.bottom - place.top, scale.textHeight);
        }
    }
}

TEST_F(MainWindow, MenuHasAccessKeysAndNoShortcuts)
{
    const HMENU menu = ::GetMenu(frmMain.Handle());
    // Reads an item's caption by position. Because the captions are compared whole, an equal
    // caption carries no shortcut text after it.
    auto caption = [](HMENU in, UINT at) {
        wchar_t text[64] = {};
        ::GetMenuStringW(in, at, text, 64, MF_BYPOSITION);
        return std::wstring(text);
    };
    ASSERT_EQ(::GetMenuItemCount(menu), 2);
    EXPECT_EQ(caption(menu, 0), L"&File");
    EXPECT_EQ(caption(menu, 1), L"&Help");
    const HMENU file = ::GetSubMenu(menu, 0);
    const HMENU help = ::GetSubMenu(menu, 1);
    ASSERT_EQ(::GetMenuItemCount(file), 1);
    ASSERT_EQ(::GetMenuItemCount(help), 1);
    EXPECT_EQ(caption(file, 0), L"&Exit");
    EXPECT_EQ(::GetMenuItemID(file, 0), static_cast<UINT>(mnuExitId));
    EXPECT_EQ(caption(help, 0), L"&About...");
    EXPECT_EQ(::GetMenuItemID(help, 0), static_cast<UINT>(mnuAboutId));
}

struct TEmptyFields {
    const char* source;
    const char* dest;
};

// gtest prints parameters with this, so a failing case shows its two fields in quotes.
void PrintTo(const TEmptyFields& fields, std::ostream* out)
{
    *out << '"' << fields.source << "\", \"" << fields.dest << '"';
}

class GoWithAnEmptyField : public MainWindow, public testing::WithParamInterface<TEmptyFields> {};

// Each case leaves at least one field empty. Go must show one information box with one button,
// centred on the work area, and leave both fields as they were.
TEST_P(GoWithAnEmptyField, SaysSoOnceAndDoesNothingElse)
{
    SetField(edtSourceId, GetParam().source);
    SetField(edtDestId, GetParam().dest);
    TBoxCloser closer;
    Click(btnGoId);
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].caption, L"Information");
    EXPECT_EQ(closer.boxes[0].text, L"Please select a valid Source and Destination!");
    EXPECT_EQ(closer.boxes[0].buttons, 1);
    EXPECT_EQ(closer.boxes[0].icon, ::LoadIconW(nullptr, IDI_INFORMATION));
    const POINT screen = Centre(WorkArea(frmMain.Handle()));
    EXPECT_NEAR(closer.boxes[0].centre.x, screen.x, 1);
    EXPECT_NEAR(closer.boxes[0].centre.y, screen.y, 1);
    EXPECT_EQ(Field(edtSourceId), GetParam().source);
    EXPECT_EQ(Field(edtDestId), GetParam().dest);
}

INSTANTIATE_TEST_SUITE_P(Fields, GoWithAnEmptyField,
                         testing::Values(TEmptyFields{"", ""}, TEmptyFields{"", "out.bin"}, TEmptyFields{"game.v64", ""}));

TEST_F(MainWindow, GoConvertsAndSaysDoneKeepingBothFields)
{
    // 1001 bytes is an odd count, so the conversion has a lone last byte.
    const Bytes source = Pattern(1001);
    WriteBytes(folder / "game.v64", source);
    SetField(edtSourceId, folder / "game.v64");
    SetField(edtDestId, folder / "swapped.bin");
    TBoxCloser closer;
    Click(btnGoId);
    EXPECT_THAT(closer.Texts(), ElementsAre(L"Done!"));
    EXPECT_EQ(ReadBytes(folder / "swapped.bin"), Swapped(source));
    EXPECT_EQ(Field(edtSourceId), folder / "game.v64");
    EXPECT_EQ(Field(edtDestId), folder / "swapped.bin");
}

// No limit of the window's own: past every 32-bit count, the file converts whole.
TEST_F(MainWindow, SourcePastTwoGiBConvertsWhole)
{
    // 2^31 + 3 = 2147483651 bytes: past the largest signed 32-bit count, and odd.
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    WriteSparse(folder / "large.rom", length);
    SetField(edtSourceId, folder / "large.rom");
    SetField(edtDestId, folder / "large.bin");
    TBoxCloser closer;
    Click(btnGoId);
    EXPECT_THAT(closer.Texts(), ElementsAre(L"Done!"));
    // The first pair and the last swapped, the lone last byte kept.
    EXPECT_EQ(FileEnds(folder / "large.bin"), (Ends{length, Bytes{0x0B, 0x0A}, Bytes{0x02, 0x01, 0x03}}));
}

TEST_F(MainWindow, FailureGoesToTheErrorDisplay)
{
    // Kept relative to the test folder as the field holds it; the message is expected to name the
    // full path.
    const std::string missing = folder / "missing.v64";
    SetField(edtSourceId, missing);
    SetField(edtDestId, folder / "out.bin");
    TBoxCloser closer;
    Click(btnGoId);
    ASSERT_EQ(closer.boxes.size(), 1u);
    // The error box's caption is the application's title, not "Information".
    EXPECT_EQ(closer.boxes[0].caption, Application().Title());
    EXPECT_EQ(TestUtf8(closer.boxes[0].text),
              "Cannot open file \"" + FullPathOf(missing) + "\". " + SystemMessage(ERROR_FILE_NOT_FOUND) + ".");
    EXPECT_EQ(closer.boxes[0].icon, ::LoadIconW(nullptr, IDI_ERROR));
    EXPECT_EQ(Field(edtSourceId), missing);
}

TEST_F(MainWindow, ChosenSourceFillsBothFieldsAndFailsAtOnce)
{
    // A name typed into the dialog that does not exist.
    std::wstring missing = TestWide(folder / "missing.v64");
    // The dialog takes backslashes, and the field is expected to hold exactly the name the dialog
    // returned.
    std::replace(missing.begin(), missing.end(), L'/', L'\\');
    std::vector<std::wstring> offered;
    // Only the dialog with this caption is taken. It records the folder it opened in and the name
    // it offered, types the missing name and presses OK. Other boxes, the error among them, are
    // read and closed as usual.
    TBoxCloser boxes([&](HWND dialog) {
        if (Text(dialog) != L"Select ROM Image")
            return false;
        wchar_t folderShown[MAX_PATH] = {};
        ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folderShown));
        offered.push_back(std::wstring(folderShown) + L"|" + Text(::GetDlgItem(dialog, cmb13)));
        ::SetDlgItemTextW(dialog, cmb13, missing.c_str());
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    Click(sbSourceId);
    EXPECT_EQ(Text(Control(edtSourceId)), missing);
    // The destination is made from the source: its four-character extension .v64 is dropped and
    // -OUT.bin added.
    EXPECT_EQ(Text(Control(edtDestId)), missing.substr(0, missing.size() - 4) + L"-OUT.bin");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(TestUtf8(boxes.boxes[0].text),
              "Cannot open file \"" + TestUtf8(missing) + "\". " + SystemMessage(ERROR_FILE_NOT_FOUND) + ".");

    // The next time it opens on the name it returned, whatever the fields hold now.
    SetField(edtSourceId, "typed.bin");
    // The second time, the dialog must open in the missing name's folder with that file name
    // offered, not "typed.bin" from the field.
    Click(sbSourceId);
    ASSERT_EQ(offered.size(), 2u);
    const std::size_t name = missing.rfind(L'\\');
    EXPECT_EQ(offered[1], missing.substr(0, name) + L"|" + missing.substr(name + 1));
}

// The pointer a window would set for a place in it.
HCURSOR PointerOver(HWND window, int hitTest)
{
    ::SetCursor(nullptr);
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hitTest, WM_MOUSEMOVE));
    // SetCursor(nullptr) comes first, so a window that sets no pointer gives null here rather than
    // the pointer left over.
    return ::GetCursor();
}

// Read by a timer that the pump lets through while a run goes.
struct TRunObserver {
    struct TSeen {
        // Out of five: three disabled buttons and two read-only fields.
        int lockedControls;
        HCURSOR overField;
        HCURSOR overTitleBar;
    };
    // Static because a timer procedure has no context to carry them.
    static inline HWND form = nullptr;
    static inline std::vector<TSeen> seen;

    // Fires only when the run pumps messages, so each sample falls inside a run or just after it.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        int locked = 0;
        for (const int id : {btnGoId, sbSourceId, sbDestId})
            locked += !::IsWindowEnabled(::GetDlgItem(form, id));
        for (const int id : {edtSourceId, edtDestId})
            locked += ReadOnly(::GetDlgItem(form, id));
        seen.push_back({locked, PointerOver(::GetDlgItem(form, edtSourceId), HTCLIENT), PointerOver(form, HTCAPTION)});
    }
};

// Long enough for the pump to run many times.
constexpr std::size_t LongRunBytes = 64 << 20;

TEST_F(MainWindow, ControlsAreLockedUnderTheHourglassWhileItRunsAndFreeAfter)
{
    WriteBytes(folder / "big.bin", Pattern(LongRunBytes));
    SetField(edtSourceId, folder / "big.bin");
    SetField(edtDestId, folder / "out.bin");
    TRunObserver::form = frmMain.Handle();
    TBoxCloser closer;
    // Set before Click, which runs the whole conversion inside its handler and returns only when
    // it is over.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &TRunObserver::Tick);
    Click(btnGoId);
    ::KillTimer(nullptr, timer);
    const auto& seen = TRunObserver::seen;
    ASSERT_FALSE(seen.empty()) << "the run was over before the pump let a timer through";
    const HCURSOR hourglass = ::LoadCursorW(nullptr, IDC_WAIT);
    // The first tick falls inside the run, so all five are locked and the hourglass shows over a
    // field.
    EXPECT_EQ(seen.front().lockedControls, 5);
    EXPECT_EQ(seen.front().overField, hourglass);
    for (const auto& moment : seen) {
        // All five at once or none, never some; the title bar keeps the system's pointer.
        EXPECT_TRUE(moment.lockedControls == 5 || moment.lockedControls == 0) << moment.lockedControls;
        EXPECT_NE(moment.overTitleBar, hourglass);
    }
    EXPECT_THAT(closer.Texts(), ElementsAre(L"Done!"));
    for (const int id : {btnGoId, sbSourceId, sbDestId})
        EXPECT_TRUE(::IsWindowEnabled(Control(id)));
    for (const int id : {edtSourceId, edtDestId})
        EXPECT_FALSE(ReadOnly(Control(id)));
    // After the run the field's own I-beam is back.
    EXPECT_EQ(PointerOver(Control(edtSourceId), HTCLIENT), ::LoadCursorW(nullptr, IDC_IBEAM));
}

// Keys come through the loop's dialog handling: Enter presses a focused Go and nothing else.
TEST_F(MainWindow, EnterPressesGoOnlyWhileGoHasTheFocus)
{
    TBoxCloser closer;
    // Posts a key down and up as a real Enter does; the up's lParam sets the previous-state and
    // transition bits with a repeat count of one. ProcessMessages dispatches them through the
    // loop's dialog handling, which decides what Enter does.
    auto pressEnter = [&](int focus) {
        ::SetFocus(Control(focus));
        ::PostMessageW(Control(focus), WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageW(Control(focus), WM_KEYUP, VK_RETURN, 0xC0000001);
        Application().ProcessMessages();
    };
    pressEnter(edtSourceId);
    pressEnter(edtDestId);
    // Both fields are empty, so a Go pressed here would have shown a box; none means Enter pressed
    // nothing.
    EXPECT_TRUE(closer.boxes.empty());
    pressEnter(btnGoId);
    // The usual empty-field box shows that Enter pressed Go.
    EXPECT_THAT(closer.Texts(), ElementsAre(L"Please select a valid Source and Destination!"));
}

// Closing while a run goes: it completes and saves, "Done!" does not show, and the loop ends.
TEST_F(MainWindow, CloseDuringARunSavesThenEnds)
{
    // One byte more than LongRunBytes, so the run is long and ends on an odd byte.
    const Bytes source = Pattern(LongRunBytes + 1);
    WriteBytes(folder / "big.bin", source);
    SetField(edtSourceId, folder / "big.bin");
    SetField(edtDestId, folder / "out.bin");
    TBoxCloser closer;
    // The loop's result is 0 even though the close came mid-run.
    EXPECT_EQ(GoThenClose(), 0);
    EXPECT_FALSE(::IsWindow(frmMain.Handle()));
    EXPECT_TRUE(closer.boxes.empty());
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Swapped(source));
}

// A pipe whose reader never reads must not hold the window for good: closing
// it gives the run up as a failed write, and the loop ends.
TEST_F(MainWindow, CloseDuringAStalledWriteGivesItUpThenEnds)
{
    WriteBytes(folder / "in.rom", Pattern(4 * Chunk));
    TestIdlePipe pipe(std::chrono::seconds(30));
    SetField(edtSourceId, folder / "in.rom");
    SetField(edtDestId, pipe.Name());
    TBoxCloser closer;
    EXPECT_EQ(GoThenClose(), 0);
    // The run itself must have given the write up, well before the pipe's 30 seconds.
    EXPECT_FALSE(pipe.Broken()) << "the write was not given up, but let go of by the reader";
    EXPECT_FALSE(::IsWindow(frmMain.Handle()));
    EXPECT_THAT(closer.Texts(), ElementsAre(L"Stream write error."));
}

// A file dropped as the shell drops one, at a place in the window.
void Drop(HWND form, POINT at, const std::wstring& path)
{
    // The DROPFILES header, then the path and two nulls: one ends the path, one ends the list.
    // GHND zero-fills, so both nulls are already in place and copy need not write them.
    const std::size_t size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // pFiles is the names' offset from the start of the block.
    drop->pFiles = sizeof(DROPFILES);
    // With fNC left zero, pt is in client coordinates.
    drop->pt = at;
    drop->fWide = TRUE;
    path.copy(reinterpret_cast<wchar_t*>(drop + 1), path.size());
    ::GlobalUnlock(memory);
    // The window lets go of it, as of the shell's.
    ::SendMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

TEST_F(MainWindow, DroppedFileIsASourceOrOnTheDestinationFieldADestination)
{
    WriteBytes(folder / "game.v64", Pattern(10));
    const RECT dest = ClientPlace(Control(edtDestId));
    // A point 5 pixels inside the destination field: only the destination changes.
    Drop(frmMain.Handle(), {dest.left + 5, dest.top + 5}, TestWide(folder / "other.bin"));
    EXPECT_EQ(Field(edtSourceId), "");
    EXPECT_EQ(Field(edtDestId), folder / "other.bin");

    // A point on no field: the file becomes the source, and the destination is made from it.
    Drop(frmMain.Handle(), {300, 80}, TestWide(folder / "game.v64"));
    EXPECT_EQ(Field(edtSourceId), folder / "game.v64");
    EXPECT_EQ(Field(edtDestId), folder / "game-OUT.bin");
}

TEST(AboutWindow, MatchesItsDescriptionOverItsOwner)
{
    // The about window is centred over its owner, so the owner is shown first.
    TfrmMain frmMain;
    ::ShowWindow(frmMain.Handle(), SW_SHOWNORMAL);
    TfrmAbout about(frmMain.Handle());
    const HWND form = about.Handle();
    ASSERT_EQ(::GetDpiForWindow(form), 96u);
    EXPECT_EQ(Text(form), L"About");
    EXPECT_EQ(::GetWindow(form, GW_OWNER), frmMain.Handle());
    EXPECT_TRUE(::GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    const SIZE client = ClientSize(form);
    EXPECT_EQ(client.cx, 233);
    EXPECT_EQ(client.cy, 153);
    const POINT centre = Centre(WindowRect(form));
    const POINT owner = Centre(WindowRect(frmMain.Handle()));
    EXPECT_NEAR(centre.x, owner.x, 1);
    EXPECT_NEAR(centre.y, owner.y, 1);

    const std::pair<int, std::wstring> texts[] = {
        {lblTitleId, L"Pairvane"},
        {lblDescId, L"A quick and dirty utility to swap byte ordering"},
        {lblVersionId, L"Version " + TestWide(PAIRVANE_VERSION)},
        {lblById, L"By the Pairvane team"},
        {btnOKId, L"&OK"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(Text(::GetDlgItem(form, id)), text);
    // The description runs over two lines of its width.
    const RECT description = ClientPlace(::GetDlgItem(form, lblDescId));
    const RECT version = ClientPlace(::GetDlgItem(form, lblVersionId));
    EXPECT_EQ(description.right - description.left, 214);
    EXPECT_EQ(description.bottom - description.top, 2 * (version.bottom - version.top));
    // From nullptr, the first tab stop is OK, so no other control can take the focus.
    EXPECT_EQ(::GetNextDlgTabItem(form, nullptr, FALSE), ::GetDlgItem(form, btnOKId));
}

TEST(AboutWindow, TakesTheScaleOfTheScreenItMovesTo)
{
    TfrmMain frmMain;
    ::ShowWindow(frmMain.Handle(), SW_SHOWNORMAL);
    TfrmAbout about(frmMain.Handle());
    const HWND form = about.Handle();
    for (const UINT dpi : MovedDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const TScale scale = ScaleAt(dpi);
        // The top differs at each step, so each move's place is told apart.
        const RECT suggested{50, 20 + static_cast<int>(dpi), 600, 600};
        MoveToScreenAt(form, dpi, suggested);

        const SIZE client = ClientSize(form);
        EXPECT_EQ(client.cx, scale(233));
        EXPECT_EQ(client.cy, scale(153));
        EXPECT_EQ(WindowRect(form).left, suggested.left);
        EXPECT_EQ(WindowRect(form).top, suggested.top);
        // The title's and the description's fonts are their own, grown as the sizes are.
        EXPECT_EQ(FontHeight(::GetDlgItem(form, lblTitleId)), scale(-21));
        EXPECT_EQ(FontHeight(::GetDlgItem(form, lblDescId)), scale(-11));
        for (const int id : {lblVersionId, lblById, btnOKId})
            EXPECT_EQ(FontHeight(::GetDlgItem(form, id)), scale.fontHeight) << id;
        const RECT description = ClientPlace(::GetDlgItem(form, lblDescId));
        const RECT version = ClientPlace(::GetDlgItem(form, lblVersionId));
        EXPECT_EQ(description.left, scale(11));
        EXPECT_EQ(description.right - description.left, scale(214));
        EXPECT_EQ(description.bottom - description.top, 2 * (version.bottom - version.top));
        EXPECT_EQ(version.bottom - version.top, scale.textHeight);
        ExpectPlace(::GetDlgItem(form, btnOKId), scale(RECT{80, 120, 155, 145}));
    }
}

TEST(TitleFromExecutable, IsTheNameBeforeItsFirstFullStopWithTheRestInLowerCase)
{
    const std::pair<std::wstring, std::wstring> names[] = {
        {L"C:\\Program Files\\Pairvane\\pairvane.exe", L"pairvane"},
        {L"C:\\Tools\\PAIRVANE.COM", L"Pairvane"},
        {L"D:/x.y/My.Swap.Tool.exe", L"My"},
        {L"\\\\server\\share\\README", L"Readme"},
    };
    for (const auto& [path, title] : names)
        EXPECT_EQ(TitleFromExecutable(path), title) << TestUtf8(path);
}

}
