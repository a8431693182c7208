#include "UiTestSupport.h"

#include "platform/Forms.h"
#include "platform/Screen.h"
#include "ufrmMain.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Answers the next file dialog with a name, or cancels it when the name is empty.
void Answer(QWidget& window, const QString& name)
{
    auto* dialog = qobject_cast<QFileDialog*>(&window);
    QVERIFY(dialog != nullptr);
    if (name.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->selectFile(name);
    static_cast<QDialog*>(dialog)->accept();
}

}

class ufrmMainTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmMain> form;
    std::unique_ptr<QTemporaryDir> folder;

    QLineEdit* edtSource() const { return form->findChild<QLineEdit*>("edtSource"); }
    QLineEdit* edtDest() const { return form->findChild<QLineEdit*>("edtDest"); }
    QToolButton* sbSource() const { return form->findChild<QToolButton*>("sbSource"); }
    QToolButton* sbDest() const { return form->findChild<QToolButton*>("sbDest"); }
    QPushButton* btnGo() const { return form->findChild<QPushButton*>("btnGo"); }
    QString Path(const QString& name) const { return folder->filePath(name); }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<TfrmMain>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        form.reset();
        folder.reset();
        TScreen::SetCursor(crDefault);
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
        const QWidget* client = form->centralWidget();
        const double ratio = static_cast<double>(QFontMetrics(client->font()).height()) / DesignTextHeight;
        const auto scaled = [ratio](int value) { return qRound(value * ratio); };
        const auto* control = client->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);

        QCOMPARE(client->size(), QSize(scaled(609), scaled(98)));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(form->windowTitle(), QString("Pairvane"));
        QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(control->pos(), QPoint(scaled(place.x()), scaled(place.y())));
        if (const auto* label = qobject_cast<const QLabel*>(control))
            QCOMPARE(label->size(), label->sizeHint());
        else
            QCOMPARE(control->size(), QSize(scaled(place.width()), scaled(place.height())));
    }

    void keyboardReachesEditsAndGoOnly()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), edtSource());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edtDest());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), btnGo());
        QCOMPARE(sbSource()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(sbDest()->focusPolicy(), Qt::NoFocus);

        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });
        QTest::keyClick(edtSource(), Qt::Key_Return);
        QTest::keyClick(edtDest(), Qt::Key_Enter);
        QCOMPARE(boxes, 0);
        QTest::keyClick(btnGo(), Qt::Key_Space);
        QCOMPARE(boxes, 1);
    }

    void choosingSourceSuggestsDestination()
    {
        WriteFile(Path("game.v1.rom"), "abcd");
        edtDest()->setText("typed earlier");
        QStringList titles;
        QStringList answers{Path("game.v1.rom"), QString()};
        QString offeredSecondTime;
        int errors = 0;
        const ModalWatcher watcher([&](QWidget& window) {
            if (qobject_cast<QMessageBox*>(&window)) {
                ++errors;
                CloseMessageBox(window);
                return;
            }
            titles << window.windowTitle();
            offeredSecondTime = qobject_cast<QFileDialog*>(&window)->selectedFiles().value(0);
            Answer(window, answers.takeFirst());
        });

        sbSource()->click();
        QCOMPARE(edtSource()->text(), Path("game.v1.rom"));
        QCOMPARE(edtDest()->text(), Path("game-OUT.bin"));

        sbSource()->click();
        QCOMPARE(offeredSecondTime, Path("game.v1.rom"));
        QCOMPARE(edtSource()->text(), Path("game.v1.rom"));
        QCOMPARE(edtDest()->text(), Path("game-OUT.bin"));
        QCOMPARE(titles, QStringList({"Select ROM Image", "Select ROM Image"}));
        QCOMPARE(errors, 0);
    }

    void choosingDestinationSetsOnlyDestination()
    {
        edtSource()->setText("typed source");
        QStringList answers{Path("chosen.bin"), QString()};
        QString title;
        const ModalWatcher watcher([&](QWidget& window) {
            title = window.windowTitle();
            Answer(window, answers.takeFirst());
        });

        sbDest()->click();
        QCOMPARE(edtDest()->text(), Path("chosen.bin"));
        sbDest()->click();
        QCOMPARE(edtDest()->text(), Path("chosen.bin"));
        QCOMPARE(edtSource()->text(), QString("typed source"));
        QCOMPARE(title, QString("Save ROM Image"));
    }

    void typingSourceLeavesDestinationAlone()
    {
        edtDest()->setText("/roms/out.bin");
        QTest::keyClicks(edtSource(), "/roms/game.rom");
        QCOMPARE(edtSource()->text(), QString("/roms/game.rom"));
        QCOMPARE(edtDest()->text(), QString("/roms/out.bin"));
    }

    // Named in the dialog but not there: both fields are filled, then the load fails,
    // at once and again at Go, and the pointer ends as the default.
    void sourceThatCannotBeOpenedFailsAtOnceAndAtGo()
    {
        const QString missing = Path("missing.rom");
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& window) {
            if (qobject_cast<QFileDialog*>(&window))
                Answer(window, missing);
            else
                boxes << CloseMessageBox(window);
        });

        sbSource()->click();
        QCOMPARE(edtSource()->text(), missing);
        QCOMPARE(edtDest()->text(), Path("missing-OUT.bin"));
        btnGo()->click();

        QCOMPARE(boxes.size(), 2);
        for (const SeenBox& box : boxes) {
            QCOMPARE(box.text, "Cannot open file \"" + missing + "\". No such file or directory.");
            QCOMPARE(box.title, Application().Title());
            QCOMPARE(box.icon, QMessageBox::Critical);
        }
        QCOMPARE(TScreen::Cursor(), crDefault);
        QVERIFY(!QFile::exists(Path("missing-OUT.bin")));
        QCOMPARE(edtSource()->text(), missing);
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
        WriteFile(Path("in.rom"), "abcd");
        edtSource()->setText(source.isEmpty() ? source : Path(source));
        edtDest()->setText(destination.isEmpty() ? destination : Path(destination));
        QList<SeenBox> boxes;
        const ModalWatcher watcher([&](QWidget& box) { boxes << CloseMessageBox(box); });

        btnGo()->click();

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Please select a valid Source and Destination!"));
        QCOMPARE(boxes[0].title, QString("Information"));
        QVERIFY(!QFile::exists(Path("out.bin")));
    }

    // The hourglass while converting, the default for "Done!" and after it, an
    // existing destination replaced whole, and both fields kept for another Go.
    void goConvertsAndSaysDone()
    {
        WriteFile(Path("in.rom"), "ABCDEFG");
        WriteFile(Path("out.bin"), QByteArray(100, 'x'));
        edtSource()->setText(Path("in.rom"));
        edtDest()->setText(Path("out.bin"));
        QList<SeenBox> boxes;
        TCursor pointerAtDone = crHourGlass;
        const ModalWatcher watcher([&](QWidget& box) {
            pointerAtDone = TScreen::Cursor();
            boxes << CloseMessageBox(box);
        });
        TCursor pointerDuringRun = crDefault;
        QMetaObject::invokeMethod(qApp, [&] { pointerDuringRun = TScreen::Cursor(); }, Qt::QueuedConnection);

        btnGo()->click();

        QCOMPARE(ReadFile(Path("out.bin")), QByteArray("BADCFEG"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Done!"));
        QCOMPARE(pointerDuringRun, crHourGlass);
        QCOMPARE(pointerAtDone, crDefault);
        QCOMPARE(TScreen::Cursor(), crDefault);
        QCOMPARE(edtSource()->text(), Path("in.rom"));
        QCOMPARE(edtDest()->text(), Path("out.bin"));

        btnGo()->click();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(ReadFile(Path("out.bin")), QByteArray("BADCFEG"));
    }

    void sameFileConvertsInPlace()
    {
        WriteFile(Path("rom.bin"), "1234");
        edtSource()->setText(Path("rom.bin"));
        edtDest()->setText(Path("rom.bin"));
        const ModalWatcher watcher([](QWidget& box) { CloseMessageBox(box); });
        btnGo()->click();
        QCOMPARE(ReadFile(Path("rom.bin")), QByteArray("2143"));
    }

    // A second Go from inside a run goes through to its own "Done!" first; the
    // first run then saves under the destination the field names by then.
    void secondGoInsideRunFinishesFirst()
    {
        WriteFile(Path("first.rom"), "ABCD");
        WriteFile(Path("second.rom"), "wxyz");
        edtSource()->setText(Path("first.rom"));
        edtDest()->setText(Path("first.bin"));
        QList<QByteArray> savedAtEachDone;
        const ModalWatcher watcher([&](QWidget& box) {
            savedAtEachDone << ReadFile(Path("second.bin"));
            CloseMessageBox(box);
        });
        QMetaObject::invokeMethod(qApp, [&] {
            edtSource()->setText(Path("second.rom"));
            edtDest()->setText(Path("second.bin"));
            btnGo()->click();
        }, Qt::QueuedConnection);

        btnGo()->click();

        QCOMPARE(savedAtEachDone, QList<QByteArray>({"xwzy", "BADC"}));
        QVERIFY(!QFile::exists(Path("first.bin")));
    }

    // Closed during a run, the window stays until the run has saved; its "Done!"
    // ends at once, and then the loop ends.
    void closeDuringRunSavesThenEnds()
    {
        WriteFile(Path("in.rom"), QByteArray(1 << 16, 'a') + "bc");
        edtSource()->setText(Path("in.rom"));
        edtDest()->setText(Path("out.bin"));
        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QMetaObject::invokeMethod(qApp, [&] {
                form->close();
                stayedOpen = form->isVisible();
            }, Qt::QueuedConnection);
            btnGo()->click();
        });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

        QCOMPARE(Application().Run(*form), 0);

        QVERIFY(stayedOpen);
        QCOMPARE(ReadFile(Path("out.bin")), QByteArray(1 << 16, 'a') + "cb");
        QCOMPARE(boxes, 0);
    }

    void exitEndsTheLoop()
    {
        QTimer::singleShot(0, [&] { form->findChild<QAction*>("mnuExit")->trigger(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application().Run(*form), 0);
    }
};

PAIRVANE_UI_TEST_MAIN(ufrmMainTest)
#include "ufrmMainTest.moc"
