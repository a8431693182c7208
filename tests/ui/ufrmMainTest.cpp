#include "UiTestSupport.h"

#include "Forms.h"
#include "MessageBox.h"
#include "Screen.h"
#include "ufrmMain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers a file dialog as a user would, typing the name into its name field,
// or cancels it when the name is empty.
void Answer(QWidget& shown, const QString& name)
{
    auto* dialog = qobject_cast<QFileDialog*>(&shown);
    QVERIFY(dialog != nullptr);
    if (name.isEmpty()) {
        dialog->reject();
        return;
    }
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(nameField != nullptr);
    dialog->setDirectory(QFileInfo(name).absolutePath());
    nameField->setText(QFileInfo(name).fileName());
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY2(!dialog->isVisible(), "the dialog did not take the name");
}

}

class ufrmMainTest : public QObject {
    Q_OBJECT

private:
    MainWindowUnderTest window;
    QString startFolder;

private slots:
    // Choosing a file moves the current folder into the test's scratch folder, which goes with the test.
    void initTestCase() { startFolder = QDir::currentPath(); }
    void init() { window.Open(); }
    void cleanup()
    {
        window.Close();
        QDir::setCurrent(startFolder);
    }

    void layoutMatchesTheDesign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("edtSource") << "edtSource" << QRect(80, 8, 497, 21);
        QTest::newRow("edtDest") << "edtDest" << QRect(80, 32, 497, 21);
        QTest::newRow("sbSource") << "sbSource" << QRect(576, 8, 23, 22);
        QTest::newRow("sbDest") << "sbDest" << QRect(576, 32, 23, 22);
        QTest::newRow("btnGo") << "btnGo" << QRect(524, 64, 75, 25);
        QTest::newRow("lblSource") << "lblSource" << QRect(8, 8, 0, 0);
        QTest::newRow("lblDest") << "lblDest" << QRect(8, 32, 0, 0);
    }
    // At the design's text height as given; on a font that measures otherwise, scaled alike.
    void layoutMatchesTheDesign()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        const QWidget* client = window.Form().centralWidget();
        const double ratio = static_cast<double>(QFontMetrics(client->font()).height()) / DesignTextHeight;
        const auto scaled = [ratio](int value) { return qRound(value * ratio); };
        const auto* control = client->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);

        QCOMPARE(client->size(), QSize(scaled(609), scaled(98)));
        QCOMPARE(window.Form().minimumSize(), window.Form().maximumSize());
        QCOMPARE(window.Form().windowTitle(), QString("Pairvane"));
        QVERIFY(!(window.Form().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(control->pos(), QPoint(scaled(place.x()), scaled(place.y())));
        if (const auto* label = qobject_cast<const QLabel*>(control))
            QCOMPARE(label->size(), label->sizeHint());
        else
            QCOMPARE(control->size(), QSize(scaled(place.width()), scaled(place.height())));
    }

    void opensCentredOnTheScreen()
    {
        const QPoint offCentre =
            window.Form().frameGeometry().center() - window.Form().screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2, "not centred on the screen");
    }

    void keyboardReachesEditsAndGoOnly()
    {
        window.Form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window.Form()));
        QCOMPARE(QApplication::focusWidget(), window.edtSource());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.edtDest());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.btnGo());
        QCOMPARE(window.sbSource()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(window.sbDest()->focusPolicy(), Qt::NoFocus);

        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });
        QTest::keyClick(window.edtSource(), Qt::Key_Return);
        QTest::keyClick(window.edtDest(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(boxes, 0);
        QTest::keyClick(window.btnGo(), Qt::Key_Space);
        QCOMPARE(boxes, 1);
        QTest::keyClick(window.btnGo(), Qt::Key_Return);
        QCOMPARE(boxes, 2);
        QTest::keyClick(window.btnGo(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(boxes, 3);
    }

    void choosingSourceSuggestsDestination()
    {
        WriteFile(window.Path("game.v1.rom"), "abcd");
        window.edtDest()->setText("typed earlier");
        QStringList titles;
        QStringList answers{window.Path("game.v1.rom"), QString()};
        QString offeredSecondTime;
        int errors = 0;
        const ModalWatcher watcher([&](QWidget& shown) {
            if (qobject_cast<QMessageBox*>(&shown)) {
                ++errors;
                CloseMessageBox(shown);
                return;
            }
            titles << shown.windowTitle();
            offeredSecondTime = qobject_cast<QFileDialog*>(&shown)->selectedFiles().value(0);
            Answer(shown, answers.takeFirst());
        });

        window.sbSource()->click();
        QCOMPARE(window.edtSource()->text(), window.Path("game.v1.rom"));
        QCOMPARE(window.edtDest()->text(), window.Path("game-OUT.bin"));
        QVERIFY2(!PopupVisible(), "a popup outlived the dialog");

        window.sbSource()->click();
        QCOMPARE(offeredSecondTime, window.Path("game.v1.rom"));
        QCOMPARE(window.edtSource()->text(), window.Path("game.v1.rom"));
        QCOMPARE(window.edtDest()->text(), window.Path("game-OUT.bin"));
        QCOMPARE(titles, QStringList({"Select ROM Image", "Select ROM Image"}));
        QCOMPARE(errors, 0);
    }

    // A file named at start: chosen as from the dialog, and loaded once.
    void fileGivenAtStartIsChosen_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing") << true;
        QTest::newRow("missing") << false;
    }
    void fileGivenAtStartIsChosen()
    {
        QFETCH(bool, exists);
        const QString source = window.Path("game.v64");
        if (exists)
            WriteFile(source, "abcd");
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });

        window.Form().OpenSource(source);

        QCOMPARE(window.edtSource()->text(), source);
        QCOMPARE(window.edtDest()->text(), window.Path("game-OUT.bin"));
        QCOMPARE(boxes.size(), exists ? 0 : 1);
        if (!exists) {
            QCOMPARE(boxes[0].text, "Cannot open file \"" + source + "\". No such file or directory.");
            QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        }
    }

    void choosingDestinationSetsOnlyDestination()
    {
        window.edtSource()->setText("typed source");
        QStringList answers{window.Path("chosen.bin"), QString()};
        QString title;
        QStringList filters;
        bool asksBeforeReplacing = true;
        const ModalWatcher watcher([&](QWidget& shown) {
            title = shown.windowTitle();
            const auto* dialog = qobject_cast<QFileDialog*>(&shown);
            filters = dialog->nameFilters();
            asksBeforeReplacing = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            Answer(shown, answers.takeFirst());
        });

        window.sbDest()->click();
        QCOMPARE(window.edtDest()->text(), window.Path("chosen.bin"));
        window.sbDest()->click();
        QCOMPARE(window.edtDest()->text(), window.Path("chosen.bin"));
        QCOMPARE(window.edtSource()->text(), QString("typed source"));
        QCOMPARE(title, QString("Save ROM Image"));
        // One entry, shown as "*.*", that lists every file.
        QCOMPARE(filters, QStringList{"*.* (*)"});
        QVERIFY(!asksBeforeReplacing);
    }

    // The destination dialog opens on the name it gave last, never on a suggestion.
    void destinationDialogNeverLearnsTheSuggestion()
    {
        WriteFile(window.Path("a.rom"), "ab");
        WriteFile(window.Path("b.rom"), "ab");
        QStringList answers{window.Path("a.rom"), QString(), window.Path("chosen.bin"), window.Path("b.rom"), QString()};
        QStringList offered;
        const ModalWatcher watcher([&](QWidget& shown) {
            auto* dialog = qobject_cast<QFileDialog*>(&shown);
            if (dialog->acceptMode() == QFileDialog::AcceptSave)
                offered << QFileInfo(dialog->selectedFiles().value(0)).fileName();
            Answer(shown, answers.takeFirst());
        });

        window.sbSource()->click();
        window.sbDest()->click();
        window.sbDest()->click();
        window.sbSource()->click();
        window.sbDest()->click();

        QCOMPARE(window.edtDest()->text(), window.Path("b-OUT.bin"));
        QCOMPARE(offered.size(), 3);
        QVERIFY2(!offered[0].startsWith("a-OUT") && !offered[1].startsWith("a-OUT"), qPrintable(offered.join(", ")));
        QCOMPARE(offered[2], QString("chosen.bin"));
    }

    // Each dialog has one file-type entry, shown without a pattern; a file
    // dialog shows the default pointer; a choice makes its folder the current one.
    void dialogsAsTheDesktopShowsThem()
    {
        const QString before = QDir::currentPath();
        QDir(window.Path("")).mkpath("sub");
        const QString sub = QFileInfo(window.Path("sub")).canonicalFilePath();
        WriteFile(sub + "/game.rom", "ab");
        QStringList types;
        QList<TCursor> pointers;
        QStringList answers{sub + "/game.rom", sub + "/out.bin"};
        TScreen::SetCursor(crHourGlass);
        const ModalWatcher watcher([&](QWidget& shown) {
            const auto* combo = shown.findChild<QComboBox*>("fileTypeCombo");
            types << (combo != nullptr ? combo->currentText() : QString("(no list)"));
            pointers << TScreen::Cursor();
            Answer(shown, answers.takeFirst());
        });

        window.sbSource()->click();
        const TCursor afterSource = TScreen::Cursor();
        const QString currentAfterSource = QDir::currentPath();
        QDir::setCurrent(before);
        TScreen::SetCursor(crHourGlass);
        window.sbDest()->click();
        const QString currentAfterDest = QDir::currentPath();
        const TCursor afterDest = TScreen::Cursor();
        QDir::setCurrent(before);

        QCOMPARE(types, QStringList({"All Files", "*.*"}));
        QCOMPARE(pointers, QList<TCursor>({crDefault, crDefault}));
        // Choosing a source sets the default pointer; the destination dialog gives back the one before.
        QCOMPARE(afterSource, crDefault);
        QCOMPARE(afterDest, crHourGlass);
        QCOMPARE(currentAfterSource, sub);
        QCOMPARE(currentAfterDest, sub);
    }

    void typingSourceLeavesDestinationAlone()
    {
        window.edtDest()->setText("/roms/out.bin");
        QTest::keyClicks(window.edtSource(), "/roms/game.rom");
        QCOMPARE(window.edtSource()->text(), QString("/roms/game.rom"));
        QCOMPARE(window.edtDest()->text(), QString("/roms/out.bin"));
    }

    // Named in the dialog but not there: both fields are filled, then the load fails,
    // at once and again at Go, and the pointer ends as the default.
    void sourceThatCannotBeOpenedFailsAtOnceAndAtGo()
    {
        const QString missing = window.Path("missing.rom");
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& shown) {
            if (qobject_cast<QFileDialog*>(&shown))
                Answer(shown, missing);
            else
                boxes << CloseMessageBox(shown);
        });

        window.sbSource()->click();
        QCOMPARE(window.edtSource()->text(), missing);
        QCOMPARE(window.edtDest()->text(), window.Path("missing-OUT.bin"));
        window.btnGo()->click();

        QCOMPARE(boxes.size(), 2);
        for (const SeenBox& box : boxes) {
            QCOMPARE(box.text, "Cannot open file \"" + missing + "\". No such file or directory.");
            QCOMPARE(box.title, QString("ufrmmaintest"));
            QCOMPARE(box.icon, QMessageBox::Critical);
        }
        QCOMPARE(TScreen::Cursor(), crDefault);
        QVERIFY(!QFile::exists(window.Path("missing-OUT.bin")));
        QCOMPARE(window.edtSource()->text(), missing);
    }

    void goNeedsBothFields_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::newRow("no source") << "" << "out.bin";
        QTest::newRow("no destination") << "in.rom" << "";
        QTest::newRow("neither") << "" << "";
    }
    void goNeedsBothFields()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        WriteFile(window.Path("in.rom"), "abcd");
        window.edtSource()->setText(source.isEmpty() ? source : window.Path(source));
        window.edtDest()->setText(destination.isEmpty() ? destination : window.Path(destination));
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });

        window.btnGo()->click();

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Please select a valid Source and Destination!"));
        QCOMPARE(boxes[0].title, QString("Information"));
        QVERIFY(!QFile::exists(window.Path("out.bin")));
    }

    // The hourglass while converting, the default for "Done!" and after it, an
    // existing destination replaced whole, and both fields kept for another Go.
    void goConvertsAndSaysDone()
    {
        WriteFile(window.Path("in.rom"), "ABCDEFG");
        WriteFile(window.Path("out.bin"), QByteArray(100, 'x'));
        window.edtSource()->setText(window.Path("in.rom"));
        window.edtDest()->setText(window.Path("out.bin"));
        QList<SeenBox> boxes;
        TCursor pointerAtDone = crHourGlass;
        const ModalWatcher watcher([&](QWidget& box) {
            pointerAtDone = TScreen::Cursor();
            boxes << CloseMessageBox(box);
        });
        TCursor pointerDuringRun = crDefault;
        QMetaObject::invokeMethod(qApp, [&] { pointerDuringRun = TScreen::Cursor(); }, Qt::QueuedConnection);

        window.btnGo()->click();

        QCOMPARE(ReadFile(window.Path("out.bin")), QByteArray("BADCFEG"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Done!"));
        QCOMPARE(pointerDuringRun, crHourGlass);
        QCOMPARE(pointerAtDone, crDefault);
        QCOMPARE(TScreen::Cursor(), crDefault);
        QCOMPARE(window.edtSource()->text(), window.Path("in.rom"));
        QCOMPARE(window.edtDest()->text(), window.Path("out.bin"));

        window.btnGo()->click();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(ReadFile(window.Path("out.bin")), QByteArray("BADCFEG"));
    }

    // Another program changing either file while Go runs: the failure is
    // shown, and nothing of anyone's is replaced.
    void changeDuringRunIsShown_data()
    {
        QTest::addColumn<bool>("sourceChanged");
        QTest::addColumn<QString>("message");
        QTest::newRow("source rewritten") << true << "Stream read error: the source changed while it was read.";
        QTest::newRow("destination replaced") << false << "Cannot create file \"%1\". The destination changed during the conversion.";
    }
    void changeDuringRunIsShown()
    {
        QFETCH(bool, sourceChanged);
        QFETCH(QString, message);
        const QByteArray source(3 * 256 * 1024, 'a');
        WriteFile(window.Path("in.rom"), source);
        WriteFile(window.Path("out.bin"), "old");
        window.edtSource()->setText(window.Path("in.rom"));
        window.edtDest()->setText(window.Path("out.bin"));
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });
        QMetaObject::invokeMethod(qApp, [&] {
            if (sourceChanged) {
                // Of another length, which tells at once, whatever the clock's tick.
                WriteFile(window.Path("in.rom"), QByteArray(source.size() + 2, 'b'));
                return;
            }
            WriteFile(window.Path("other.bin"), "other");
            QVERIFY(std::rename(qPrintable(window.Path("other.bin")), qPrintable(window.Path("out.bin"))) == 0);
        }, Qt::QueuedConnection);

        window.btnGo()->click();

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, message.contains("%1") ? message.arg(window.Path("out.bin")) : message);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(ReadFile(window.Path("out.bin")), QByteArray(sourceChanged ? "old" : "other"));
        QCOMPARE(TScreen::Cursor(), crDefault);
    }

    // No limit of the window's own: past every 32-bit count, the file converts whole.
    void sourcePastTwoGiBConvertsWhole()
    {
        const qint64 length = (qint64{1} << 31) + 3;
        {
            QFile file(window.Path("large.rom"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("\x0A\x0B", 2) == 2 && file.seek(length - 3) && file.write("\x01\x02\x03", 3) == 3);
        }
        window.edtSource()->setText(window.Path("large.rom"));
        window.edtDest()->setText(window.Path("large.bin"));
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });

        window.btnGo()->click();

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Done!"));
        QFile result(window.Path("large.bin"));
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.size(), length);
        QCOMPARE(result.read(2), QByteArray("\x0B\x0A"));
        QVERIFY(result.seek(length - 3));
        QCOMPARE(result.read(3), QByteArray("\x02\x01\x03"));
    }

    void sameFileConvertsInPlace()
    {
        WriteFile(window.Path("rom.bin"), "1234");
        window.edtSource()->setText(window.Path("rom.bin"));
        window.edtDest()->setText(window.Path("rom.bin"));
        const ModalWatcher watcher([](QWidget& box) { CloseMessageBox(box); });
        window.btnGo()->click();
        QCOMPARE(ReadFile(window.Path("rom.bin")), QByteArray("2143"));
    }

    // While a run goes on, nothing can start another or change where it goes;
    // the menu stays live. Everything comes back after it, failed or not.
    void controlsAreLockedDuringRun_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("converted") << false;
        QTest::newRow("failed to save") << true;
    }
    void controlsAreLockedDuringRun()
    {
        QFETCH(bool, fails);
        WriteFile(window.Path("first.rom"), "ABCD");
        WriteFile(window.Path("second.rom"), "wxyz");
        window.edtSource()->setText(window.Path("first.rom"));
        window.edtDest()->setText(fails ? window.Path("missing/first.bin") : window.Path("first.bin"));
        // Taken away while the run goes on, after the new file was begun in it.
        QVERIFY(!fails || QDir().mkpath(window.Path("missing")));
        QList<SeenBox> boxes;
        // The box that ends a run sits over controls that answer again.
        bool unlockedUnderBox = false;
        const ModalWatcher watcher([&](QWidget& box) {
            unlockedUnderBox = window.btnGo()->isEnabled() && !window.edtDest()->isReadOnly();
            boxes << CloseMessageBox(box);
        });
        const auto locked = [&] {
            return !window.btnGo()->isEnabled() && !window.sbSource()->isEnabled() && !window.sbDest()->isEnabled()
                   && window.edtSource()->isReadOnly() && window.edtDest()->isReadOnly() && !window.Form().acceptDrops()
                   && !window.edtDest()->acceptDrops();
        };
        bool lockedDuringRun = false;
        bool menuLive = false;
        QMetaObject::invokeMethod(qApp, [&] {
            if (fails)
                QDir().rmdir(window.Path("missing"));
            lockedDuringRun = locked();
            menuLive = window.Form().findChild<QAction*>("mnuAbout")->isEnabled()
                       && window.Form().findChild<QAction*>("mnuExit")->isEnabled();
            window.btnGo()->click();
            QTest::keyClicks(window.edtDest(), "typed");
            window.edtDest()->selectAll();
        }, Qt::QueuedConnection);

        window.btnGo()->click();

        QVERIFY(lockedDuringRun);
        QVERIFY(menuLive);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(unlockedUnderBox);
        QCOMPARE(boxes[0].text, fails ? "Cannot create file \"" + window.Path("missing/first.bin") + "\". No such file or directory."
                                      : QString("Done!"));
        if (!fails)
            QCOMPARE(ReadFile(window.Path("first.bin")), QByteArray("BADC"));
        QCOMPARE(window.edtDest()->text(), fails ? window.Path("missing/first.bin") : window.Path("first.bin"));
        QVERIFY(window.btnGo()->isEnabled() && window.sbSource()->isEnabled() && window.sbDest()->isEnabled());
        QVERIFY(!window.edtSource()->isReadOnly() && !window.edtDest()->isReadOnly());
        QVERIFY(window.Form().acceptDrops() && window.edtDest()->acceptDrops());
    }

    // The window must answer while a long conversion runs: a zero-interval timer
    // fires at every dispatch, and the gaps between firings stay short.
    void windowAnswersDuringLongRun()
    {
        constexpr int Size = 128 << 20;
        WriteFile(window.Path("large.rom"), QByteArray(Size, 'r'));
        window.edtSource()->setText(window.Path("large.rom"));
        window.edtDest()->setText(window.Path("large.bin"));
        const ModalWatcher watcher([](QWidget& box) { CloseMessageBox(box); });
        std::vector<std::chrono::steady_clock::time_point> firings;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (TScreen::Cursor() == crHourGlass)
                firings.push_back(std::chrono::steady_clock::now());
        });
        probe.start();

        window.btnGo()->click();

        probe.stop();
        QVERIFY2(firings.size() >= 3, qPrintable(QString("only %1 dispatches during the run").arg(firings.size())));
        std::chrono::steady_clock::duration longest{};
        for (std::size_t i = 1; i < firings.size(); ++i)
            longest = std::max(longest, firings[i] - firings[i - 1]);
        // The pump aims at 10 ms; this bound only catches a window that stopped answering.
        QVERIFY2(longest < std::chrono::milliseconds(250),
                 qPrintable(QString("%1 ms without a dispatch").arg(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count())));
        QCOMPARE(QFileInfo(window.Path("large.bin")).size(), qint64(Size));
    }

    // The hourglass covers the client area, the edit boxes' own pointer
    // included, but not the menu bar; each widget gets its own pointer back.
    void hourGlassCoversClientAreaOnly()
    {
        WriteFile(window.Path("in.rom"), "ABCD");
        window.edtSource()->setText(window.Path("in.rom"));
        window.edtDest()->setText(window.Path("out.bin"));
        const ModalWatcher watcher([](QWidget& box) { CloseMessageBox(box); });
        Qt::CursorShape client = Qt::ArrowCursor;
        Qt::CursorShape edit = Qt::ArrowCursor;
        Qt::CursorShape menuBar = Qt::WaitCursor;
        QMetaObject::invokeMethod(qApp, [&] {
            client = window.Form().centralWidget()->cursor().shape();
            edit = window.edtDest()->cursor().shape();
            menuBar = window.Form().menuBar()->cursor().shape();
        }, Qt::QueuedConnection);

        window.btnGo()->click();

        QCOMPARE(client, Qt::WaitCursor);
        QCOMPARE(edit, Qt::WaitCursor);
        QVERIFY(menuBar != Qt::WaitCursor);
        QCOMPARE(window.edtDest()->cursor().shape(), Qt::IBeamCursor);
        QVERIFY(window.Form().centralWidget()->cursor().shape() != Qt::WaitCursor);
    }

    // Only emptiness stops Go: blanks are a name, which fails at loading.
    void blankFieldIsAName()
    {
        window.edtSource()->setText("  ");
        window.edtDest()->setText(" ");
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });
        window.btnGo()->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, "Cannot open file \"" + QDir::currentPath() + "/  \". No such file or directory.");
    }

    // A file given to the program is named by its bytes; one whose name Qt
    // cannot hold is refused with a pointer to the terminal, not opened as
    // another name that does not exist.
    void fileGivenAtStart_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.rom") << true;
        QTest::newRow("not UTF-8") << QByteArray("\xff.rom") << false;
    }
    void fileGivenAtStart()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, shown);
        const QByteArray path = QFile::encodeName(window.Path(QString())) + name;
        const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(file >= 0);
        QCOMPARE(::write(file, "ab", 2), ssize_t(2));
        ::close(file);
        QStringList boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box).text; });

        window.Form().OpenSourceFromCommandLine(path);

        if (shown) {
            QCOMPARE(boxes, QStringList());
            QCOMPARE(QFile::encodeName(window.edtSource()->text()), path);
        } else {
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].contains("cannot show the name") && boxes[0].contains("pairvane --convert"), qPrintable(boxes[0]));
            QCOMPARE(window.edtSource()->text(), QString());
            QCOMPARE(window.edtDest()->text(), QString());
        }
    }

    // A file name is shown as it is, never read as markup; and no box is
    // narrower than its title needs, not even one whose text is shorter.
    void messagesArePlainTextAndWideEnough()
    {
        const QString marked = window.Path("<b>x</b>&lt;.rom");
        window.edtSource()->setText(marked);
        window.edtDest()->setText(window.Path("out.bin"));
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });
        window.btnGo()->click();
        window.edtSource()->clear();
        window.btnGo()->click();
        WriteFile(window.Path("in.rom"), "ab");
        window.edtSource()->setText(window.Path("in.rom"));
        window.btnGo()->click();

        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[0].textFormat, Qt::PlainText);
        QVERIFY(boxes[0].text.contains("<b>x</b>&lt;.rom"));
        QCOMPARE(boxes[2].text, QString("Done!"));
        for (const SeenBox& box : boxes) {
            QCOMPARE(box.textFormat, Qt::PlainText);
            const int titleNeeds = QFontMetrics(QApplication::font()).horizontalAdvance(box.title) + MessageBoxTitleBarExtra;
            QVERIFY2(box.width >= titleNeeds, qPrintable(box.text));
        }
    }
    // Closed during a run, the window stays until the run has saved; its "Done!"
    // ends at once, and then the loop ends.
    void closeDuringRunSavesThenEnds()
    {
        WriteFile(window.Path("in.rom"), QByteArray(1 << 16, 'a') + "bc");
        window.edtSource()->setText(window.Path("in.rom"));
        window.edtDest()->setText(window.Path("out.bin"));
        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QMetaObject::invokeMethod(qApp, [&] {
                window.Form().close();
                stayedOpen = window.Form().isVisible();
            }, Qt::QueuedConnection);
            window.btnGo()->click();
        });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

        QCOMPARE(Application().Run(window.Form()), 0);

        QVERIFY(stayedOpen);
        QCOMPARE(ReadFile(window.Path("out.bin")), QByteArray(1 << 16, 'a') + "cb");
        QCOMPARE(boxes, 0);
    }

    // A pipe whose reader never reads must not hold the window for good: it
    // still answers, and closing it gives the run up as a failed write.
    void closeGivesUpStalledPipe()
    {
        WriteFile(window.Path("in.rom"), QByteArray(1 << 20, 'a'));
        QVERIFY(::mkfifo(QFile::encodeName(window.Path("pipe")).constData(), 0600) == 0);
        const int idleReader = ::open(QFile::encodeName(window.Path("pipe")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(idleReader >= 0);
        window.edtSource()->setText(window.Path("in.rom"));
        window.edtDest()->setText(window.Path("pipe"));
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });
        QTimer::singleShot(0, [&] {
            QMetaObject::invokeMethod(qApp, [&] { window.Form().close(); }, Qt::QueuedConnection);
            window.btnGo()->click();
        });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        // A write that blocks would never let the timer fire.
        ::alarm(60);

        const int result = Application().Run(window.Form());
        ::alarm(0);
        ::close(idleReader);

        QCOMPARE(result, 0);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Stream write error."));
    }

    void exitEndsTheLoop()
    {
        QTimer::singleShot(0, [&] { window.Form().findChild<QAction*>("mnuExit")->trigger(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application().Run(window.Form()), 0);
    }
};

PAIRVANE_UI_TEST_MAIN(ufrmMainTest)
#include "ufrmMainTest.moc"
