#include "UiTestSupport.h"

#include "platform/Forms.h"
#include "platform/Screen.h"
#include "ufrmMain.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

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

private slots:
    void init() { window.Open(); }
    void cleanup() { window.Close(); }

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
        QTest::keyClick(window.edtDest(), Qt::Key_Enter);
        QCOMPARE(boxes, 0);
        QTest::keyClick(window.btnGo(), Qt::Key_Space);
        QCOMPARE(boxes, 1);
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
            QCOMPARE(box.title, Application().Title());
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

    void sameFileConvertsInPlace()
    {
        WriteFile(window.Path("rom.bin"), "1234");
        window.edtSource()->setText(window.Path("rom.bin"));
        window.edtDest()->setText(window.Path("rom.bin"));
        const ModalWatcher watcher([](QWidget& box) { CloseMessageBox(box); });
        window.btnGo()->click();
        QCOMPARE(ReadFile(window.Path("rom.bin")), QByteArray("2143"));
    }

    // A second Go from inside a run goes through to its own "Done!" first; the
    // first run then saves under the destination the field names by then.
    void secondGoInsideRunFinishesFirst()
    {
        WriteFile(window.Path("first.rom"), "ABCD");
        WriteFile(window.Path("second.rom"), "wxyz");
        window.edtSource()->setText(window.Path("first.rom"));
        window.edtDest()->setText(window.Path("first.bin"));
        QList<QByteArray> savedAtEachDone;
        const ModalWatcher watcher([&](QWidget& box) {
            savedAtEachDone << ReadFile(window.Path("second.bin"));
            CloseMessageBox(box);
        });
        QMetaObject::invokeMethod(qApp, [&] {
            window.edtSource()->setText(window.Path("second.rom"));
            window.edtDest()->setText(window.Path("second.bin"));
            window.btnGo()->click();
        }, Qt::QueuedConnection);

        window.btnGo()->click();

        QCOMPARE(savedAtEachDone, QList<QByteArray>({"xwzy", "BADC"}));
        QVERIFY(!QFile::exists(window.Path("first.bin")));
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

    void exitEndsTheLoop()
    {
        QTimer::singleShot(0, [&] { window.Form().findChild<QAction*>("mnuExit")->trigger(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application().Run(window.Form()), 0);
    }
};

PAIRVANE_UI_TEST_MAIN(ufrmMainTest)
#include "ufrmMainTest.moc"
