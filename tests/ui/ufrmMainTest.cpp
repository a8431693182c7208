#include "WindowTestSupport.h"

#include "Application.h"
#include "Screen.h"
#include "ufrmMain.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

struct TPlace {
    const char* name;
    TBounds bounds;
};

void PrintTo(const TPlace& place, std::ostream* out)
{
    *out << place.name;
}

class MainWindowLayout : public MainWindow, public testing::WithParamInterface<TPlace> {};

// At the design's text height as given; on a font that measures otherwise, scaled alike.
TEST_P(MainWindowLayout, MatchesTheDesign)
{
    const auto& [name, design] = GetParam();
    const TControl& control = form.FindComponent<TControl>(name);
    const TBounds place = control.BoundsRect();

    EXPECT_EQ(form.Caption(), "Pairvane");
    EXPECT_EQ(ClientArea(form).width, Scaled(609));
    EXPECT_EQ(ClientArea(form).height, Scaled(98));
    EXPECT_FALSE(Resizable(form));
    EXPECT_EQ(place.left, Scaled(design.left));
    EXPECT_EQ(place.top, Scaled(design.top));
    if (dynamic_cast<const TLabel*>(&control) != nullptr) {
        // A label takes the size of its text.
        EXPECT_GT(place.width, 0);
        EXPECT_LE(place.width, Scaled(design.left + design.width) + 20);
    } else {
        EXPECT_EQ(place.width, Scaled(design.width));
        EXPECT_EQ(place.height, Scaled(design.height));
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, MainWindowLayout,
                         testing::Values(TPlace{"edtSource", {80, 8, 497, 21}}, TPlace{"edtDest", {80, 32, 497, 21}},
                                         TPlace{"sbSource", {576, 8, 23, 22}}, TPlace{"sbDest", {576, 32, 23, 22}},
                                         TPlace{"btnGo", {524, 64, 75, 25}}, TPlace{"lblSource", {8, 8, 40, 13}},
                                         TPlace{"lblDest", {8, 32, 59, 13}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, OpensCentredOnTheScreen)
{
    const TBounds frame = FrameOnScreen(form);
    const TBounds area = WorkArea(form);
    EXPECT_LE(std::abs((frame.left + frame.width / 2) - (area.left + area.width / 2)), 2);
    EXPECT_LE(std::abs((frame.top + frame.height / 2) - (area.top + area.height / 2)), 2);
}

// Tab goes through the fields and Go; Enter or space presses Go only while it has the focus.
TEST_F(MainWindow, KeyboardReachesEditsAndGoOnly)
{
    int boxes = 0;
    const TModalWatcher watcher([&](TShownWindow& box) {
        ++boxes;
        CloseBox(box);
    });
    EXPECT_EQ(form.ActiveControl(), &edtSource);
    PressKey(form, TKey::Enter);
    PressKey(form, TKey::Tab);
    EXPECT_EQ(form.ActiveControl(), &edtDest);
    PressKey(form, TKey::Enter);
    PressKey(form, TKey::Tab);
    EXPECT_EQ(form.ActiveControl(), &btnGo);
    EXPECT_EQ(boxes, 0);

    PressKey(form, TKey::Space);
    EXPECT_EQ(boxes, 1);
    PressKey(form, TKey::Enter);
    EXPECT_EQ(boxes, 2);
    // The focus stays on Go for the next press.
    EXPECT_EQ(form.ActiveControl(), &btnGo);
    PressKey(form, TKey::Tab);
    EXPECT_EQ(form.ActiveControl(), &edtSource);
}

TEST_F(MainWindow, ChoosingSourceSuggestsDestination)
{
    WriteBytes(Path("game.v1.rom"), Text("abcd"));
    edtDest.SetText("typed earlier");
    std::vector<std::string> answers{Path("game.v1.rom"), ""};
    std::vector<std::string> titles;
    std::string offeredSecondTime;
    int errors = 0;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        if (shown.Kind() == TShownWindow::TKind::MessageBox) {
            ++errors;
            CloseBox(shown);
            return;
        }
        titles.push_back(shown.Caption());
        offeredSecondTime = shown.OfferedName();
        AnswerWithNext(shown, answers);
    });

    sbSource.Click();
    EXPECT_EQ(edtSource.Text(), Path("game.v1.rom"));
    EXPECT_EQ(edtDest.Text(), Path("game-OUT.bin"));

    // Cancelled: opened on the name chosen before, and nothing changes.
    sbSource.Click();
    EXPECT_NE(offeredSecondTime.find("game.v1.rom"), std::string::npos) << offeredSecondTime;
    EXPECT_EQ(edtSource.Text(), Path("game.v1.rom"));
    EXPECT_EQ(edtDest.Text(), Path("game-OUT.bin"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Select ROM Image", "Select ROM Image"}));
    EXPECT_EQ(errors, 0);
}

TEST_F(MainWindow, ChoosingDestinationSetsOnlyDestination)
{
    edtSource.SetText("typed source");
    std::vector<std::string> answers{Path("chosen.bin"), ""};
    std::string title;
    std::string fileType;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        title = shown.Caption();
        fileType = shown.FileType();
        AnswerWithNext(shown, answers);
    });

    sbDest.Click();
    EXPECT_EQ(edtDest.Text(), Path("chosen.bin"));
    sbDest.Click();
    EXPECT_EQ(edtDest.Text(), Path("chosen.bin"));
    EXPECT_EQ(edtSource.Text(), "typed source");
    EXPECT_EQ(title, "Save ROM Image");
    EXPECT_EQ(fileType, "*.*");
}

// The destination dialog opens on the name it gave last, never on a suggestion.
TEST_F(MainWindow, DestinationDialogNeverLearnsTheSuggestion)
{
    WriteBytes(Path("a.rom"), Text("ab"));
    WriteBytes(Path("b.rom"), Text("ab"));
    std::vector<std::string> answers{Path("a.rom"), "", Path("chosen.bin"), Path("b.rom"), ""};
    std::vector<std::string> offered;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        if (shown.Caption() == "Save ROM Image")
            offered.push_back(shown.OfferedName());
        AnswerWithNext(shown, answers);
    });

    sbSource.Click();
    sbDest.Click();
    sbDest.Click();
    sbSource.Click();
    sbDest.Click();

    EXPECT_EQ(edtDest.Text(), Path("b-OUT.bin"));
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].find("a-OUT"), std::string::npos) << offered[0];
    EXPECT_EQ(offered[1].find("a-OUT"), std::string::npos) << offered[1];
    EXPECT_NE(offered[2].find("chosen.bin"), std::string::npos) << offered[2];
}

// Each dialog has one file-type entry; it shows the default pointer; a
// choice makes its folder the current one.
TEST_F(MainWindow, DialogsShowTheDefaultPointerAndMoveTheCurrentFolder)
{
    std::filesystem::create_directory(Path("sub"));
    const std::filesystem::path sub = std::filesystem::canonical(Path("sub"));
    WriteBytes((sub / "game.rom").string(), Text("ab"));
    std::vector<std::string> types;
    std::vector<TCursor> pointers;
    std::vector<std::string> answers{(sub / "game.rom").string(), (sub / "out.bin").string()};
    const TModalWatcher watcher([&](TShownWindow& shown) {
        types.push_back(shown.FileType());
        pointers.push_back(TScreen::Cursor());
        AnswerWithNext(shown, answers);
    });
    const std::filesystem::path before = std::filesystem::current_path();

    TScreen::SetCursor(crHourGlass);
    sbSource.Click();
    const TCursor afterSource = TScreen::Cursor();
    const std::filesystem::path currentAfterSource = std::filesystem::current_path();
    std::filesystem::current_path(before);
    TScreen::SetCursor(crHourGlass);
    sbDest.Click();
    const TCursor afterDest = TScreen::Cursor();
    const std::filesystem::path currentAfterDest = std::filesystem::current_path();
    TScreen::SetCursor(crDefault);

    EXPECT_EQ(types, (std::vector<std::string>{"All Files", "*.*"}));
    EXPECT_EQ(pointers, (std::vector<TCursor>{crDefault, crDefault}));
    // Choosing a source sets the default pointer; the destination dialog gives back the one before.
    EXPECT_EQ(afterSource, crDefault);
    EXPECT_EQ(afterDest, crHourGlass);
    EXPECT_TRUE(std::filesystem::equivalent(currentAfterSource, sub));
    EXPECT_TRUE(std::filesystem::equivalent(currentAfterDest, sub));
}

TEST_F(MainWindow, TypingSourceLeavesDestinationAlone)
{
    edtDest.SetText("out.bin");
    TypeInto(form, "edtSource", "game.rom");
    EXPECT_EQ(edtSource.Text(), "game.rom");
    EXPECT_EQ(edtDest.Text(), "out.bin");
}

struct TStart {
    const char* name;
    bool exists;
    const char* suggested;
};

class FileGivenAtStart : public MainWindow, public testing::WithParamInterface<TStart> {};

// A file named at start: chosen as from the dialog, once the loop runs.
TEST_P(FileGivenAtStart, IsChosenAndLoadedOnce)
{
    const std::string source = Path(GetParam().name);
    if (GetParam().exists)
        WriteBytes(source, Text("abcd"));
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    form.OpenSourceWhenShown(source);
    EXPECT_EQ(edtSource.Text(), "");
    Application().ProcessMessages();

    EXPECT_EQ(edtSource.Text(), source);
    EXPECT_EQ(edtDest.Text(), Path(GetParam().suggested));
    ASSERT_EQ(boxes.size(), GetParam().exists ? 0u : 1u);
    if (!GetParam().exists) {
        EXPECT_EQ(boxes[0].text.rfind("Cannot open file \"" + source + "\". ", 0), 0u) << boxes[0].text;
        EXPECT_TRUE(boxes[0].error);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileGivenAtStart,
                         testing::Values(TStart{"game.v64", true, "game-OUT.bin"}, TStart{"game.v64", false, "game-OUT.bin"},
                                         TStart{"gamé.v64", true, "gamé-OUT.bin"}),
                         [](const auto& info) { return std::string(info.index == 1 ? "missing" : info.index == 2 ? "accented" : "existing"); });

// Named in the dialog but not there: both fields are filled, then the load fails,
// at once and again at Go, and the pointer ends as the default.
TEST_F(MainWindow, SourceThatCannotBeOpenedFailsAtOnceAndAtGo)
{
    const std::string missing = Path("missing.rom");
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        if (shown.Kind() == TShownWindow::TKind::FileDialog)
            shown.ChooseFile(missing);
        else
            boxes.push_back(CloseBox(shown));
    });

    sbSource.Click();
    EXPECT_EQ(edtSource.Text(), missing);
    EXPECT_EQ(edtDest.Text(), Path("missing-OUT.bin"));
    TScreen::SetCursor(crHourGlass);
    btnGo.Click();

    ASSERT_EQ(boxes.size(), 2u);
    for (const TSeenBox& box : boxes) {
        EXPECT_EQ(box.text.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << box.text;
        EXPECT_EQ(box.caption, TestProgramTitle);
        EXPECT_TRUE(box.error);
        EXPECT_EQ(box.buttons, 1);
    }
    EXPECT_EQ(TScreen::Cursor(), crDefault);
    EXPECT_FALSE(std::filesystem::exists(Path("missing-OUT.bin")));
    EXPECT_EQ(edtSource.Text(), missing);
}

struct TFields {
    const char* name;
    const char* source;
    const char* destination;
};

class GoWithAnEmptyField : public MainWindow, public testing::WithParamInterface<TFields> {};

TEST_P(GoWithAnEmptyField, SaysSoOnceAndDoesNothingElse)
{
    WriteBytes(Path("in.rom"), Text("abcd"));
    const std::string source = GetParam().source, destination = GetParam().destination;
    edtSource.SetText(source.empty() ? "" : Path(source));
    edtDest.SetText(destination.empty() ? "" : Path(destination));
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    btnGo.Click();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please select a valid Source and Destination!");
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_FALSE(boxes[0].error);
    EXPECT_EQ(Names(Path("")), std::vector<std::string>{"in.rom"});
}

INSTANTIATE_TEST_SUITE_P(Fields, GoWithAnEmptyField,
                         testing::Values(TFields{"NoSource", "", "out.bin"}, TFields{"NoDestination", "in.rom", ""},
                                         TFields{"Neither", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hourglass while converting, the default for "Done!" and after it, an
// existing destination replaced whole, and both fields kept for another Go.
TEST_F(MainWindow, GoConvertsAndSaysDoneKeepingBothFields)
{
    Fill("in.rom", Text("ABCDEFG"), "out.bin");
    WriteBytes(Path("out.bin"), Bytes(100, 'x'));
    std::vector<TSeenBox> boxes;
    TCursor pointerAtDone = crHourGlass;
    const TModalWatcher watcher([&](TShownWindow& box) {
        pointerAtDone = TScreen::Cursor();
        boxes.push_back(CloseBox(box));
    });
    TCursor pointerDuringRun = crDefault;
    form.Queue([&] { pointerDuringRun = TScreen::Cursor(); });

    btnGo.Click();

    EXPECT_EQ(ReadBytes(Path("out.bin")), Text("BADCFEG"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Done!");
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_FALSE(boxes[0].error);
    EXPECT_EQ(pointerDuringRun, crHourGlass);
    EXPECT_EQ(pointerAtDone, crDefault);
    EXPECT_EQ(TScreen::Cursor(), crDefault);
    EXPECT_EQ(edtSource.Text(), Path("in.rom"));
    EXPECT_EQ(edtDest.Text(), Path("out.bin"));

    btnGo.Click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ReadBytes(Path("out.bin")), Text("BADCFEG"));
}

// No limit of the window's own: past every 32-bit count, the file converts
// whole. Sparse, into a pipe: nothing of it is held on disk or in memory.
TEST_F(MainWindow, SourcePastTwoGiBConvertsWhole)
{
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    WriteSparse(Path("large.rom"), length);
    THeldPipe pipe(Path(""));
    edtSource.SetText(Path("large.rom"));
    edtDest.SetText(pipe.Path());
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });
    form.Queue([&] { pipe.LetGo(); });

    btnGo.Click();
    pipe.Finish();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Done!");
    EXPECT_EQ(pipe.count, length);
    ASSERT_GE(pipe.head.size(), 2u);
    EXPECT_EQ(Bytes(pipe.head.begin(), pipe.head.begin() + 2), (Bytes{0x0B, 0x0A}));
    EXPECT_EQ(pipe.last, (Bytes{0x02, 0x01, 0x03}));
}

TEST_F(MainWindow, SameFileConvertsInPlace)
{
    Fill("rom.bin", Text("1234"), "rom.bin");
    const TModalWatcher watcher([](TShownWindow& box) { CloseBox(box); });
    btnGo.Click();
    EXPECT_EQ(ReadBytes(Path("rom.bin")), Text("2143"));
}

// Only emptiness stops Go: blanks are a name, which fails at loading.
TEST_F(MainWindow, BlankFieldIsAName)
{
    edtSource.SetText("  ");
    edtDest.SetText(" ");
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });
    btnGo.Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Cannot open file \"", 0), 0u) << boxes[0].text;
    EXPECT_TRUE(boxes[0].error);
}

class LockedDuringRun : public MainWindow, public testing::WithParamInterface<bool> {};

// While a run goes on, nothing can start another or change where it goes; the
// menu stays live. Everything comes back after it, failed or not, the focus included.
TEST_P(LockedDuringRun, AndFreeAfter)
{
    const bool fails = GetParam();
    Fill("first.rom", Bytes(1 << 20, 'a'), fails ? "missing/first.bin" : "first.bin");
    std::vector<TSeenBox> boxes;
    // The box that ends a run sits over controls that answer again.
    bool unlockedUnderBox = false;
    const TModalWatcher watcher([&](TShownWindow& box) {
        unlockedUnderBox = btnGo.Enabled() && !edtDest.ReadOnly() && AcceptsDrops(form);
        boxes.push_back(CloseBox(box));
    });
    bool lockedDuringRun = false;
    bool hourGlassDuringRun = false;
    PressKey(form, TKey::Tab);
    PressKey(form, TKey::Tab);
    ASSERT_EQ(form.ActiveControl(), &btnGo);
    form.Queue([&] {
        if (TScreen::Cursor() != crHourGlass)
            return;
        lockedDuringRun = !btnGo.Enabled() && !sbSource.Enabled() && !sbDest.Enabled() && edtSource.ReadOnly()
                          && edtDest.ReadOnly() && !AcceptsDrops(form);
        hourGlassDuringRun = PointerOverClientArea(form) == crHourGlass
                             && PointerOverControl(form, "edtDest") == crHourGlass
                             && PointerOverMenuBar(form) != crHourGlass;
        // A second Go, typing, and menu items: only the menu answers.
        btnGo.Click();
        TypeInto(form, "edtDest", "typed");
    });

    btnGo.Click();

    if (!fails) {
        EXPECT_TRUE(lockedDuringRun);
        EXPECT_TRUE(hourGlassDuringRun);
        EXPECT_EQ(ReadBytes(Path("first.bin")), Bytes(1 << 20, 'a'));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(unlockedUnderBox);
    EXPECT_EQ(boxes[0].error, fails);
    EXPECT_EQ(edtDest.Text(), Path(fails ? "missing/first.bin" : "first.bin"));
    EXPECT_TRUE(btnGo.Enabled() && sbSource.Enabled() && sbDest.Enabled());
    EXPECT_FALSE(edtSource.ReadOnly() || edtDest.ReadOnly());
    EXPECT_TRUE(AcceptsDrops(form));
    EXPECT_EQ(form.ActiveControl(), &btnGo);
    EXPECT_EQ(PointerOverClientArea(form), crDefault);
    EXPECT_NE(PointerOverControl(form, "edtDest"), crHourGlass);
}

INSTANTIATE_TEST_SUITE_P(Runs, LockedDuringRun, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Failed" : "Converted"); });

// The window answers while a long conversion runs: what is queued is
// dispatched often, and the gaps between dispatches stay short. The run is
// long by construction, not by its size: its destination, a pipe, takes
// nothing until the window has answered a few times under the hourglass.
TEST_F(MainWindow, AnswersDuringALongRun)
{
    // More than the pipe and the conversion's buffer hold, so that the run waits on the pipe.
    constexpr std::size_t Size = 1 << 20;
    constexpr std::size_t HeldFor = 5;
    THeldPipe pipe(Path(""));
    Fill("large.rom", Bytes(Size, 'r'), "unused");
    edtDest.SetText(pipe.Path());
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });
    std::vector<std::chrono::steady_clock::time_point> dispatches;
    std::function<void()> record = [&] {
        if (TScreen::Cursor() != crHourGlass)
            return;
        dispatches.push_back(std::chrono::steady_clock::now());
        if (dispatches.size() == HeldFor)
            pipe.LetGo();
        form.Queue(record);
    };
    form.Queue(record);

    btnGo.Click();

    ASSERT_GE(dispatches.size(), HeldFor) << "the run ended before the pipe was let go";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Done!");
    pipe.Finish();
    EXPECT_EQ(pipe.head, Bytes(Size, 'r'));
    std::chrono::steady_clock::duration longest{};
    for (std::size_t i = 1; i < dispatches.size(); ++i)
        longest = std::max(longest, dispatches[i] - dispatches[i - 1]);
    // The pump aims at 10 ms; this bound only catches a window that stopped
    // answering, even under the sanitizers on a slow X server.
    EXPECT_LT(longest, std::chrono::seconds(1));
}

// A file dropped on the window is a source chosen, as from the dialog; on the
// destination field, a destination; several at once are refused.
TEST_F(MainWindow, DroppedFileIsASourceOrOnTheDestinationFieldADestination)
{
    WriteBytes(Path("game.rom"), Text("ab"));
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    DropFiles(form, "", {Path("game.rom")});
    EXPECT_EQ(edtSource.Text(), Path("game.rom"));
    EXPECT_EQ(edtDest.Text(), Path("game-OUT.bin"));

    DropFiles(form, "edtDest", {Path("other.bin")});
    EXPECT_EQ(edtSource.Text(), Path("game.rom"));
    EXPECT_EQ(edtDest.Text(), Path("other.bin"));

    DropFiles(form, "edtSource", {Path("game.rom")});
    EXPECT_EQ(edtDest.Text(), Path("game-OUT.bin"));

    DropFiles(form, "", {Path("a.rom"), Path("b.rom")});
    DropFiles(form, "edtDest", {Path("a.rom"), Path("b.rom")});
    EXPECT_EQ(edtSource.Text(), Path("game.rom"));
    EXPECT_EQ(edtDest.Text(), Path("game-OUT.bin"));
    EXPECT_TRUE(boxes.empty());

    // A missing file fails as one chosen in the dialog does.
    DropFiles(form, "", {Path("missing.rom")});
    EXPECT_EQ(edtSource.Text(), Path("missing.rom"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Cannot open file \"" + Path("missing.rom") + "\". ", 0), 0u) << boxes[0].text;
}

// Closed during a run, the window stays until the run has saved; its "Done!"
// ends at once, and then the loop ends.
TEST_F(MainWindow, CloseDuringARunSavesThenEnds)
{
    Bytes content(1 << 20, 'a');
    content.push_back('b');
    content.push_back('c');
    Fill("in.rom", content, "out.bin");
    int boxes = 0;
    const TModalWatcher watcher([&](TShownWindow& box) {
        ++boxes;
        CloseBox(box);
    });
    bool stayedOpen = false;

    const int result = RunInLoop(form, [&] {
        form.Queue([&] {
            form.Close();
            stayedOpen = FormVisible(form);
        });
        btnGo.Click();
    });

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayedOpen);
    std::swap(content[content.size() - 2], content[content.size() - 1]);
    EXPECT_EQ(ReadBytes(Path("out.bin")), content);
    EXPECT_EQ(boxes, 0);
}

// A pipe whose reader never reads must not hold the window for good: it still
// answers, and closing it gives the run up as a failed write.
TEST_F(MainWindow, CloseDuringAStalledWriteGivesItUpThenEnds)
{
    THeldPipe pipe(Path(""));
    Fill("in.rom", Bytes(1 << 20, 'a'), "unused");
    edtDest.SetText(pipe.Path());
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    const int result = RunInLoop(form, [&] {
        form.Queue([&] { form.Close(); });
        btnGo.Click();
    });

    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Stream write error", 0), 0u) << boxes[0].text;
}

TEST_F(MainWindow, ExitEndsTheLoop)
{
    EXPECT_EQ(RunInLoop(form, [&] { form.FindComponent<TMenuItem>("mnuExit").Click(); }), 0);
}

// Go's text says it all, with no access key: the menus' are the form's only ones.
TEST_F(MainWindow, GoHasNoAccessKeyAndTheMenusHaveTheOnlyOnes)
{
    EXPECT_EQ(btnGo.Caption(), "Go");
    EXPECT_EQ(AccessKeys(form), "FH");
}

TEST_F(MainWindow, MenuHasAccessKeysAndNoShortcuts)
{
    const std::pair<const char*, const char*> items[] = {
        {"mnuFile", "&File"}, {"mnuExit", "&Exit"}, {"mnuHelp", "&Help"}, {"mnuAbout", "&About..."}};
    for (const auto& [name, caption] : items)
        EXPECT_EQ(form.FindComponent<TMenuItem>(name).Caption(), caption);
}

}
