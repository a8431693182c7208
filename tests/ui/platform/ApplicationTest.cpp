/*
 * Gtest tests of the application layer: titles derived from file names, an exception in a handler
 * reaching the error display, the information box, closing the main form during a handler, the
 * message pump, the pointer, and how forms scale with their text height. The boxes are answered by
 * a TModalWatcher, which also records the pointer shown while each box is open. TTestForm
 * describes a small form whose font height is a template parameter, so the same layout can be
 * measured at two sizes.
 */
#include "WindowTestSupport.h"

#include "Application.h"
#include "Dialogs.h"
#include "MessagePump.h"
#include "Screen.h"
#include "StreamErrors.h"

#include <cerrno>
#include <cmath>

namespace {

// A form of the test's own: a field and a label with a font of its own, at a form font of the given height.
template <int FontHeight = -11>
class TTestForm final : public TForm {
public:
    TTestForm() : TForm(Describe(), nullptr) {}

private:
    static const TFormDescription& Describe()
    {
        // Static, so the form and controls descriptions outlive every form built from them.
        static const TControlDescription controls[] = {
            {.name = "edtField", .kind = TControlKind::Edit, .bounds = {10, 20, 30, 21}},
            {.name = "lblOwn", .kind = TControlKind::Label, .bounds = {10, 50, 30, 13}, .text = "Own", .fontHeight = -21},
        };
        static const TFormDescription form{.name = "frmTest", .caption = "Test", .borderStyle = TBorderStyle::Single,
                                           .position = TPosition::ScreenCenter, .clientWidth = 100, .clientHeight = 80,
                                           .font = {"MS Sans Serif", FontHeight}, .controls = controls};
        return form;
    }
};

struct TTitle {
    const char* fileName;
    const char* title;
};

// Lets gtest name each parameter by its file name in the test output.
void PrintTo(const TTitle& title, std::ostream* out)
{
    *out << title.fileName;
}

class TitleFromFileNameTest : public testing::TestWithParam<TTitle> {};

TEST_P(TitleFromFileNameTest, IsTheNameBeforeItsFirstFullStopWithTheRestInLowerCase)
{
    EXPECT_EQ(TitleFromFileName(GetParam().fileName), GetParam().title);
}

// Examples: "PAIRVANE.COM" gives "Pairvane", "My.Swap.Tool.exe" gives "My", ".tool" gives an empty
// title, and "ÉCHANGE" shows that letters outside ASCII are lowered too.
INSTANTIATE_TEST_SUITE_P(Names, TitleFromFileNameTest,
                         testing::Values(TTitle{"pairvane", "pairvane"}, TTitle{"PAIRVANE.COM", "Pairvane"},
                                         TTitle{"My.Swap.Tool.exe", "My"}, TTitle{".tool", ""},
                                         TTitle{"ÉCHANGE", "Échange"}, TTitle{"README", "Readme"}));

class ApplicationTest : public WindowTest {
protected:
    // Resets the pointer, since these tests leave it as an hourglass.
    ~ApplicationTest() override { TScreen::SetCursor(crDefault); }
};

TEST_F(ApplicationTest, FailureInHandlerReachesTheErrorDisplay)
{
    TSeenBox seen;
    // Starts as an hourglass, so the test proves the box switched the pointer to the default one.
    TCursor pointer = crHourGlass;
    const TModalWatcher watcher([&](TShownWindow& box) {
        pointer = TScreen::Cursor();
        seen = CloseBox(box);
    });
    TScreen::SetCursor(crHourGlass);
    bool after = false;
    // A full name in the system's form, which the message gives as it is.
    const std::string missing = Path("game.rom");

    // RunHandler catches the exception and shows the error box, so after is never set.
    Application().RunHandler([&] {
        throw EFOpenError(missing, ENOENT);
        after = true;
    });

    EXPECT_FALSE(after);
    EXPECT_EQ(seen.caption, TestProgramTitle);
    // Checks that the text starts with the file part; the system's reason that follows varies, so
    // only its closing full stop is checked.
    EXPECT_EQ(seen.text.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << seen.text;
    EXPECT_EQ(seen.text.back(), '.');
    EXPECT_TRUE(seen.error);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(pointer, crDefault);
    // The hourglass comes back once the box closes.
    EXPECT_EQ(TScreen::Cursor(), crHourGlass);
}

TEST_F(ApplicationTest, MessageIsAnInformationBoxCentredOnTheScreenWithTheDefaultPointer)
{
    TSeenBox seen;
    TCursor pointer = crHourGlass;
    const TModalWatcher watcher([&](TShownWindow& box) {
        pointer = TScreen::Cursor();
        seen = CloseBox(box);
    });
    TScreen::SetCursor(crHourGlass);

    ShowMessage("Done!");

    EXPECT_EQ(seen.caption, "Information");
    EXPECT_EQ(seen.text, "Done!");
    EXPECT_FALSE(seen.error);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(pointer, crDefault);
    EXPECT_EQ(TScreen::Cursor(), crHourGlass);
}

// Closed in the middle of a handler, the main form stays; the handler runs to
// its end with the program's own boxes ending at once, the error display still
// shown; then the loop ends.
TEST_F(ApplicationTest, CloseDuringAHandlerIsKeptUntilItEnds)
{
    TTestForm<> form;
    std::vector<std::string> shown;
    const TModalWatcher watcher([&](TShownWindow& box) { shown.push_back(CloseBox(box).text); });
    bool visibleAfterClose = false;

    // After Close, ShowMessage's box ends without the watcher seeing it, and only the error
    // display is answered; the loop still returns 0.
    const int result = RunInLoop(form, [&] {
        Application().RunHandler([&] {
            form.Close();
            visibleAfterClose = FormVisible(form);
            ShowMessage("Done!");
            throw EReadError();
        });
    });

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(shown, std::vector<std::string>{"Stream read error."});
}

TEST_F(ApplicationTest, CloseEndsTheLoop)
{
    TTestForm<> form;
    EXPECT_EQ(RunInLoop(form, [] {}), 0);
}

TEST_F(ApplicationTest, PumpDispatchesEverythingQueuedAtItsFirstCall)
{
    TTestForm<> form;
    int ran = 0;
    // Both are queued before the pump exists, and a single call runs both of them.
    form.Queue([&] { ++ran; });
    form.Queue([&] { ++ran; });
    TMessagePump pump(Application());

    pump();

    EXPECT_EQ(ran, 2);
}

TEST_F(ApplicationTest, CursorIsSetNotStacked)
{
    TScreen::SetCursor(crHourGlass);
    TScreen::SetCursor(crHourGlass);
    EXPECT_EQ(TScreen::Cursor(), crHourGlass);
    TScreen::SetCursor(crDefault);
    EXPECT_EQ(TScreen::Cursor(), crDefault);
}

// A form whose text measures twice the design height is laid out twice as
// large, its labels' own fonts with it.
TEST_F(ApplicationTest, FormScalesWithItsTextHeight)
{
    TTestForm<> normal;
    TTestForm<-22> large;
    // The ratio is measured rather than assumed to be 2, since the screen decides how tall the
    // text is.
    const double ratio = TextHeight(large) / double(DesignTextHeight);
    ASSERT_GT(ratio, 1.5) << "the larger font should measure well above the design height";
    // For example, with a ratio of 2, scaled(100) is 200.
    const auto scaled = [ratio](int value) { return static_cast<int>(std::lround(value * ratio)); };

    EXPECT_EQ(ClientArea(large).width, scaled(100));
    EXPECT_EQ(ClientArea(large).height, scaled(80));
    EXPECT_EQ(large.FindComponent<TEdit>("edtField").BoundsRect(), (TBounds{scaled(10), scaled(20), scaled(30), scaled(21)}));
    const TBounds own = large.FindComponent<TLabel>("lblOwn").BoundsRect();
    EXPECT_EQ(own.top, scaled(50));
    // The label's own font scales as well, so its height grows beyond 1.5 times the normal one.
    EXPECT_GT(own.height, normal.FindComponent<TLabel>("lblOwn").BoundsRect().height * 1.5);
}

}
