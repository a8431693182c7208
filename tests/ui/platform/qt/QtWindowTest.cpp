#include "WindowTestSupport.h"

#include "Application.h"
#include "MessageBox.h"
#include "NativeForm.h"
#include "StandardDescriptors.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// What only the Qt window has: its message boxes' text format and width, the
// owner Wayland needs, the kinds of drag it refuses, what its picture-less
// buttons tell a screen reader, and names Qt cannot show.
namespace {

class QtMainWindow : public MainWindow {
protected:
    QWidget& Window() const { return form.Native().Window(); }
    QWidget& Child(const char* name) const { return *Window().findChild<QWidget*>(name); }
};

struct TQtBox {
    Qt::TextFormat format;
    int width;
    std::string caption;
    std::string text;
    const QWidget* owner;
    Qt::WindowModality modality;
};

// Every message box the action shows, closed by its OK button.
std::vector<TQtBox> BoxesShownBy(const std::function<void()>& action)
{
    std::vector<TQtBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxes.push_back({box->textFormat(), box->width(), shown.Caption(), shown.Text(), box->parentWidget(), box->windowModality()});
        CloseBox(shown);
    });
    action();
    return boxes;
}

// A file name is shown as it is, never read as markup; and no box is narrower
// than its title needs, not even one whose text is shorter.
TEST_F(QtMainWindow, MessagesArePlainTextAndWideEnough)
{
    const std::vector<TQtBox> boxes = BoxesShownBy([&] {
        edtSource.SetText(Path("<b>x</b>&lt;.rom"));
        edtDest.SetText(Path("out.bin"));
        btnGo.Click();
        edtSource.SetText("");
        btnGo.Click();
        WriteBytes(Path("in.rom"), Bytes{'a', 'b'});
        edtSource.SetText(Path("in.rom"));
        btnGo.Click();
    });

    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].text.find("<b>x</b>&lt;.rom"), std::string::npos);
    EXPECT_EQ(boxes[2].text, "Done!");
    for (const TQtBox& box : boxes) {
        EXPECT_EQ(box.format, Qt::PlainText) << box.text;
        const int titleNeeds = QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(box.caption))
                               + MessageBoxTitleBarExtra;
        EXPECT_GE(box.width, titleNeeds) << box.text;
    }
}

// While the main form runs, both kinds of box are its modal dialogs: on
// Wayland nothing else tells the compositor which window a box is about.
TEST_F(QtMainWindow, BoxesBelongToTheMainForm)
{
    std::vector<TQtBox> boxes;
    RunInLoop(form, [&] {
        boxes = BoxesShownBy([&] {
            btnGo.Click();
            edtSource.SetText(Path("missing.rom"));
            edtDest.SetText(Path("out.bin"));
            btnGo.Click();
        });
    });

    ASSERT_EQ(boxes.size(), 2u);
    for (const TQtBox& box : boxes) {
        EXPECT_EQ(box.owner, &Window()) << box.text;
        EXPECT_EQ(box.modality, Qt::ApplicationModal) << box.text;
    }
}

struct TDrag {
    const char* name;
    std::vector<const char*> urls;
    const char* text;
};

void PrintTo(const TDrag& drag, std::ostream* out)
{
    *out << drag.name;
}

class QtRefusedDrag : public QtMainWindow, public testing::WithParamInterface<TDrag> {};

// Only one local file is taken: a drop taken by mistake would open its file, and a box over it.
TEST_P(QtRefusedDrag, IsRefusedEverywhere)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const char* url : GetParam().urls)
        urls << QUrl(QString::fromUtf8(url));
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (GetParam().text != nullptr)
        data.setText(QString::fromUtf8(GetParam().text));
    int boxes = 0;
    const TModalWatcher watcher([&](TShownWindow& box) {
        ++boxes;
        CloseBox(box);
    });

    for (QWidget* target : {&Window(), &Child("edtSource"), &Child("edtDest")}) {
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_FALSE(enter.isAccepted() && drop.isAccepted()) << target->objectName().toStdString();
    }
    EXPECT_EQ(edtSource.Text(), "");
    EXPECT_EQ(edtDest.Text(), "");
    EXPECT_EQ(boxes, 0);
}

INSTANTIATE_TEST_SUITE_P(Drags, QtRefusedDrag,
                         testing::Values(TDrag{"RemoteAddress", {"https://host/game.rom"}, nullptr},
                                         TDrag{"Text", {}, "file:///roms/game.rom"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtMainWindow, ChooseButtonsSayWhatTheyDoAndWindowsCarryTheIcon)
{
    const std::pair<const char*, const char*> buttons[] = {{"sbSource", "Choose the source file"},
                                                           {"sbDest", "Choose the destination file"}};
    for (const auto& [name, description] : buttons) {
        const auto& button = static_cast<QToolButton&>(Child(name));
        EXPECT_EQ(button.accessibleName().toStdString(), description);
        EXPECT_EQ(button.toolTip().toStdString(), description);
        EXPECT_EQ(button.text().toStdString(), "...");
    }
    EXPECT_FALSE(Window().windowIcon().pixmap(32).isNull());
}

// About is a small tool window over its owner, as the platform is told too:
// on X a utility window, which the window manager frames and places as one.
TEST_F(QtMainWindow, AboutIsAToolWindow)
{
    Qt::WindowType widgetType = Qt::Widget;
    Qt::WindowType platformType = Qt::Widget;
    const QWidget* owner = nullptr;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        const QWidget& about = shown.Form().Native().Window();
        widgetType = about.windowType();
        platformType = about.windowHandle() != nullptr ? about.windowHandle()->type() : Qt::Widget;
        owner = about.parentWidget();
        shown.Form().Close();
    });

    form.FindComponent<TMenuItem>("mnuAbout").Click();

    EXPECT_EQ(widgetType, Qt::Tool);
    EXPECT_EQ(platformType, Qt::Tool);
    EXPECT_EQ(owner, &Window());
}

// The pointer over a spot of the window, once the window has it there: moved
// by the platform where it can be, else (Wayland, where the compositor alone
// moves it) as the platform's events would bring it.
bool PointAt(QWidget& widget, QPoint spot)
{
    QWidget& window = *widget.window();
    const QPoint inWindow = widget.mapTo(&window, spot);
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QTest::mouseMove(window.windowHandle(), inWindow);
    else
        QCursor::setPos(window.mapToGlobal(inWindow));
    return QTest::qWaitFor([&] { return widget.underMouse() && QCursor::pos() == window.mapToGlobal(inWindow); });
}

// The hourglass comes back over the main window once About, opened during a
// run, has closed, though the window was told meanwhile that the pointer had
// left it. On Wayland no crossing event brings it back when About goes.
TEST_F(QtMainWindow, HourGlassComesBackAfterAboutDuringARun)
{
    THeldPipe pipe(Path(""));
    Fill("in.rom", Bytes(1 << 20, 'a'), "unused");
    edtDest.SetText(pipe.Path());
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& shown) {
        if (shown.Kind() == TShownWindow::TKind::Form)
            shown.Form().Close();
        else
            boxes.push_back(CloseBox(shown));
    });
    QWidget& client = form.Native().ClientArea();
    QWindow& shown = *Window().windowHandle();
    // In the client area's corner, where About, centred, never comes.
    ASSERT_TRUE(PointAt(client, QPoint(3, 3))) << "the pointer never came over the window";
    Qt::CursorShape hourGlass = Qt::ArrowCursor;
    Qt::CursorShape beforeAbout = Qt::ArrowCursor;
    Qt::CursorShape afterAbout = Qt::ArrowCursor;
    form.Queue([&] {
        hourGlass = client.cursor().shape();
        beforeAbout = shown.cursor().shape();
        // What Qt's Wayland platform sends the window as a menu's popup
        // grabs the pointer, the pointer still where it was.
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(&shown, &left);
        form.FindComponent<TMenuItem>("mnuAbout").Click();
        afterAbout = shown.cursor().shape();
        pipe.LetGo();
    });

    btnGo.Click();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Done!");
    EXPECT_NE(hourGlass, Qt::ArrowCursor);
    EXPECT_EQ(beforeAbout, hourGlass);
    EXPECT_EQ(afterAbout, hourGlass);
}

// A name typed and accepted with Enter leaves no completion list behind,
// where it would take the next click anywhere in the program.
TEST_F(QtMainWindow, NoPopupOutlivesAFileDialog)
{
    WriteBytes(Path("game.rom"), Bytes{'a', 'b'});
    const TModalWatcher watcher([&](TShownWindow& shown) { shown.ChooseFile(Path("game.rom")); });
    form.FindComponent<TButton>("sbSource").Click();
    ASSERT_EQ(edtSource.Text(), Path("game.rom"));
    for (const QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowType() == Qt::Popup);
}

// A file given to the program is named by its bytes; one whose name Qt cannot
// hold is refused with a pointer to the terminal, not opened as another name.
TEST_F(QtMainWindow, NameThatIsNotUtf8IsRefusedPointingToTheTerminal)
{
    const std::string path = Path("\xff.rom");
    WriteBytes(path, Bytes{'a', 'b'});
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    form.OpenSourceWhenShown(path);
    Application().ProcessMessages();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("cannot show the name"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("pairvane --convert"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(edtSource.Text(), "");
    EXPECT_EQ(edtDest.Text(), "");
}

enum class TChanged { Source, DestinationReplaced, DestinationWrittenInto };

struct TChange {
    const char* name;
    TChanged what;
    const char* message;
};

void PrintTo(const TChange& row, std::ostream* out)
{
    *out << row.name;
}

class QtChangeDuringRun : public QtMainWindow, public testing::WithParamInterface<TChange> {};

// Another program changing either file while Go runs: the failure is shown,
// and nothing of anyone's is replaced. Windows refuses other writers instead.
TEST_P(QtChangeDuringRun, IsShownAndReplacesNothing)
{
    const Bytes source(3 * 256 * 1024, 'a');
    WriteBytes(Path("in.rom"), source);
    WriteBytes(Path("out.bin"), Bytes{'o', 'l', 'd'});
    edtSource.SetText(Path("in.rom"));
    edtDest.SetText(Path("out.bin"));
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });
    form.Queue([&] {
        switch (GetParam().what) {
        case TChanged::Source:
            // Of another length, which tells at once, whatever the clock's tick.
            WriteBytes(Path("in.rom"), Bytes(source.size() + 2, 'b'));
            break;
        case TChanged::DestinationReplaced:
            WriteBytes(Path("other.bin"), Bytes{'o', 't', 'h', 'e', 'r'});
            EXPECT_EQ(std::rename(Path("other.bin").c_str(), Path("out.bin").c_str()), 0);
            break;
        case TChanged::DestinationWrittenInto:
            WriteBytes(Path("out.bin"), Bytes{'o', 't', 'h', 'e', 'r'});
            break;
        }
    });

    btnGo.Click();

    ASSERT_EQ(boxes.size(), 1u);
    const bool sourceChanged = GetParam().what == TChanged::Source;
    std::string expected = GetParam().message;
    if (!sourceChanged)
        expected = "Cannot create file \"" + Path("out.bin") + "\". " + expected;
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_TRUE(boxes[0].error);
    EXPECT_EQ(ReadBytes(Path("out.bin")), sourceChanged ? (Bytes{'o', 'l', 'd'}) : (Bytes{'o', 't', 'h', 'e', 'r'}));
}

INSTANTIATE_TEST_SUITE_P(Changes, QtChangeDuringRun,
                         testing::Values(TChange{"SourceRewritten", TChanged::Source, "Stream read error: the source changed while it was read."},
                                         TChange{"DestinationReplaced", TChanged::DestinationReplaced, "The destination changed during the conversion."},
                                         TChange{"DestinationWrittenInto", TChanged::DestinationWrittenInto, "The destination changed during the conversion."}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that takes nothing more says why, as the terminal does. Made here,
// so that a fault can never reach the machine's own.
TEST_F(QtMainWindow, WriteErrorSaysWhy)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may make device files";
    ASSERT_EQ(::mknod(Path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    WriteBytes(Path("in.rom"), Bytes{'a', 'b'});
    edtSource.SetText(Path("in.rom"));
    edtDest.SetText(Path("full"));
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    btnGo.Click();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Stream write error: No space left on device.");
    EXPECT_TRUE(boxes[0].error);
}

// A descriptor the window program was not started with is its own, or its
// toolkit's: named as the destination, it is refused and nothing is written.
TEST_F(QtMainWindow, DescriptorNotGivenAtStartIsRefused)
{
    // As the window program does first thing, before this test's own file is opened.
    ReserveStandardDescriptors();
    WriteBytes(Path("in.rom"), Bytes{'a', 'b'});
    WriteBytes(Path("own.bin"), Bytes{'o', 'w', 'n'});
    const int own = ::open(Path("own.bin").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    const std::string destination = "/proc/self/fd/" + std::to_string(own);
    edtSource.SetText(Path("in.rom"));
    edtDest.SetText(destination);
    std::vector<TSeenBox> boxes;
    const TModalWatcher watcher([&](TShownWindow& box) { boxes.push_back(CloseBox(box)); });

    btnGo.Click();
    ::close(own);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot create file \"" + destination + "\". Bad file descriptor.");
    EXPECT_EQ(ReadBytes(Path("own.bin")), (Bytes{'o', 'w', 'n'}));
}

}
