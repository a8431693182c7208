/*
 * Tests the About window opened from the main window's Help > About... item: its texts, its size
 * at the measured text scale, its focus and place over its owner, the keys that close it, and the
 * pointer around it. Every test goes through ShowAbout, which clicks the menu item while a modal
 * watcher runs the given check on the open About form. Checks copy what they see into locals, and
 * the test asserts on those after the click returns.
 */
#include "WindowTestSupport.h"

#include "Screen.h"
#include "ufrmMain.h"

#include <cmath>

namespace {

class AboutWindow : public WindowTest {
protected:
    AboutWindow() { ShowForm(main); }

    // Help > About..., with the check run on the About window while it is open;
    // how many showings there were.
    int ShowAbout(const std::function<void(TForm&)>& check)
    {
        int shown = 0;
        // The watcher lives only for this call, so only windows shown by this click are counted.
        const TModalWatcher watcher([&](TShownWindow& window) {
            ++shown;
            // A failed ASSERT leaves only the lambda: the check and the close below are skipped
            // for that window, but it is still counted.
            ASSERT_EQ(window.Kind(), TShownWindow::TKind::Form);
            check(window.Form());
            // A check may already have closed the form, by its button or a key; only a form still
            // visible is closed here.
            if (FormVisible(window.Form()))
                window.Form().Close();
        });
        main.FindComponent<TMenuItem>("mnuAbout").Click();
        return shown;
    }

    TfrmMain main;
};

TEST_F(AboutWindow, ShowsTitleDescriptionVersionAndCreditCentredOverItsOwner)
{
    std::vector<std::string> texts;
    std::string caption;
    TBounds client{}, button{}, frame{};
    bool buttonHasFocus = false;
    double ratio = 1;
    const int shown = ShowAbout([&](TForm& about) {
        caption = about.Caption();
        for (const char* name : {"lblTitle", "lblDesc", "lblVersion", "lblBy"})
            texts.push_back(about.FindComponent<TLabel>(name).Caption());
        client = ClientArea(about);
        frame = FrameOnScreen(about);
        // Sizes are checked as the design's scaled by this ratio and rounded: at a ratio of 1.5
        // the client width 233 becomes lround(349.5), which is 350.
        ratio = TextHeight(about) / double(DesignTextHeight);
        button = about.FindComponent<TButton>("btnOK").BoundsRect();
        buttonHasFocus = about.ActiveControl() == &about.FindComponent<TButton>("btnOK");
        EXPECT_FALSE(Resizable(about));
    });

    const auto scaled = [ratio](int value) { return static_cast<int>(std::lround(value * ratio)); };
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, "About");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Pairvane");
    EXPECT_EQ(texts[1], "A quick and dirty utility to swap byte ordering");
    EXPECT_EQ(texts[2], "Version " PAIRVANE_VERSION);
    // The credit's wording is not fixed; it only has to be there.
    EXPECT_FALSE(texts[3].empty());
    EXPECT_EQ(client.width, scaled(233));
    EXPECT_EQ(client.height, scaled(153));
    EXPECT_EQ(button, (TBounds{scaled(80), scaled(120), scaled(75), scaled(25)}));
    EXPECT_TRUE(buttonHasFocus);
    const TBounds owner = FrameOnScreen(main);
    // The centres are compared to within 2 pixels, on each axis.
    EXPECT_LE(std::abs((frame.left + frame.width / 2) - (owner.left + owner.width / 2)), 2);
    EXPECT_LE(std::abs((frame.top + frame.height / 2) - (owner.top + owner.height / 2)), 2);
}

struct TCloseKey {
    const char* name;
    TKey key;
    bool closes;
};

class AboutWindowKeys : public AboutWindow, public testing::WithParamInterface<TCloseKey> {};

// Its button's keys close it, and the close box's; Esc does nothing, there being no cancel button.
TEST_P(AboutWindowKeys, CloseItOnlyAsItsButtonOrCloseBoxDoes)
{
    bool stillOpen = true;
    const int shown = ShowAbout([&](TForm& about) {
        PressKey(about, GetParam().key);
        stillOpen = FormVisible(about);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(stillOpen, !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutWindowKeys,
                         testing::Values(TCloseKey{"Enter", TKey::Enter, true}, TCloseKey{"Space", TKey::Space, true},
                                         TCloseKey{"O", TKey::O, true}, TCloseKey{"AltO", TKey::AltO, true},
                                         TCloseKey{"AltF4", TKey::AltF4, true}, TCloseKey{"Escape", TKey::Escape, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutWindow, ButtonClosesIt)
{
    bool stillOpen = true;
    ShowAbout([&](TForm& about) {
        about.FindComponent<TButton>("btnOK").Click();
        stillOpen = FormVisible(about);
    });
    EXPECT_FALSE(stillOpen);
}

// The default pointer while it is open, the hourglass back after; and every
// showing is a window of its own, gone once it closes.
TEST_F(AboutWindow, EachShowingIsNewAndKeepsThePointer)
{
    // The hourglass is set first, so the test can tell that About shows the default pointer and
    // gives the hourglass back. The default is set again at the end.
    TScreen::SetCursor(crHourGlass);
    for (int showing = 0; showing < 2; ++showing) {
        TCursor pointer = crHourGlass;
        EXPECT_EQ(ShowAbout([&](TForm&) { pointer = TScreen::Cursor(); }), 1);
        EXPECT_EQ(pointer, crDefault);
        EXPECT_EQ(TScreen::Cursor(), crHourGlass);
    }
    TScreen::SetCursor(crDefault);
}

}
