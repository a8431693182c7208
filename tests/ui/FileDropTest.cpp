/*
 * Tests that a file dropped on the main window, or on one of its fields, is chosen as the source
 * or the destination, and that any other drop is refused. Each test gets a newly shown window and
 * a scratch folder holding game.rom from init, and cleanup takes both away. Carrying builds what a
 * drag carries and Drop delivers it as a drag-enter and then a drop event. A ModalWatcher closes
 * any box a drop opens and counts or records it, so a drop that opens a file shows up in the
 * results. Further tests check that the choose buttons describe themselves and that the window has
 * an icon.
 */
#include "UiTestSupport.h"

#include "ufrmMain.h"

#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace {

using Urls = QList<QUrl>;

// A format is set only when it has something in it, so the "text" row carries no URLs at all and
// the URL rows carry no text.
std::unique_ptr<QMimeData> Carrying(const Urls& urls, const QString& text = QString())
{
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

// Drags onto a widget and drops there, as the platform would; says whether the drop was taken.
bool Drop(QWidget& target, const QMimeData& data)
{
    // The centre of the target's own rectangle, in its own coordinates, used for both events.
    const QPoint centre = target.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A refused enter ends the drag before any drop, as the platform's would, so false means that
    // either event was refused.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

}

class FileDropTest : public QObject {
    Q_OBJECT

private:
    // One member serves every test; init opens a new form and folder each time and cleanup drops
    // them.
    MainWindowUnderTest window;

private slots:
    void init()
    {
        window.Open();
        // The dropped source has to exist and hold something to open; "abcd" is four bytes.
        WriteFile(window.Path("game.rom"), "abcd");
    }
    void cleanup() { window.Close(); }

    void fileOnWindowIsChosenSource()
    {
        // The typed text is replaced: choosing game.rom as the source gives game-OUT.bin beside it
        // as the destination.
        window.edtDest()->setText("typed");
        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });

        QVERIFY(Drop(window.Form(), *Carrying({QUrl::fromLocalFile(window.Path("game.rom"))})));

        QCOMPARE(window.edtSource()->text(), window.Path("game.rom"));
        QCOMPARE(window.edtDest()->text(), window.Path("game-OUT.bin"));
        QCOMPARE(boxes, 0);
    }

    void missingFileOnWindowFailsLikeTheDialog()
    {
        QStringList shown;
        // The missing file is still chosen and its destination derived, with exactly one box
        // showing the system's reason.
        const ModalWatcher watcher([&](QWidget& box) { shown << CloseMessageBox(box).text; });

        QVERIFY(Drop(window.Form(), *Carrying({QUrl::fromLocalFile(window.Path("gone.rom"))})));

        QCOMPARE(window.edtSource()->text(), window.Path("gone.rom"));
        QCOMPARE(window.edtDest()->text(), window.Path("gone-OUT.bin"));
        QCOMPARE(shown, QStringList{"Cannot open file \"" + window.Path("gone.rom") + "\". No such file or directory."});
    }

    void fileOnDestinationSetsOnlyDestination()
    {
        window.edtSource()->setText("kept");
        // out.bin need not exist: only the field texts are checked.
        QVERIFY(Drop(*window.edtDest(), *Carrying({QUrl::fromLocalFile(window.Path("out.bin"))})));
        QCOMPARE(window.edtDest()->text(), window.Path("out.bin"));
        QCOMPARE(window.edtSource()->text(), QString("kept"));
    }

    void otherDropsAreRefused_data()
    {
        QTest::addColumn<Urls>("urls");
        QTest::addColumn<QString>("text");
        // Each row should be refused: more than one file, an address that is not a local file, and
        // a path given only as text.
        QTest::newRow("two files") << Urls{QUrl::fromLocalFile("/a.rom"), QUrl::fromLocalFile("/b.rom")} << QString();
        QTest::newRow("remote address") << Urls{QUrl("https://host/game.rom")} << QString();
        QTest::newRow("text") << Urls{} << QString("file:///roms/game.rom");
    }
    void otherDropsAreRefused()
    {
        QFETCH(Urls, urls);
        QFETCH(QString, text);
        const auto data = Carrying(urls, text);
        // A drop taken by mistake would open its file, and a box over it.
        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });
        // The same data is tried on all three targets, and the fields stay empty because init
        // gives them no text.
        QVERIFY(!Drop(window.Form(), *data));
        QVERIFY(!Drop(*window.edtSource(), *data));
        QVERIFY(!Drop(*window.edtDest(), *data));
        QCOMPARE(window.edtSource()->text(), QString());
        QCOMPARE(window.edtDest()->text(), QString());
        QCOMPARE(boxes, 0);
    }

    // The source field inserts no text: its drop is the window's.
    void fileOnSourceFieldIsChosenSource()
    {
        // The destination is derived just as it is for a drop on the window.
        QVERIFY(Drop(*window.edtSource(), *Carrying({QUrl::fromLocalFile(window.Path("game.rom"))})));
        QCOMPARE(window.edtSource()->text(), window.Path("game.rom"));
        QCOMPARE(window.edtDest()->text(), window.Path("game-OUT.bin"));
    }

    void chooseButtonsSayWhatTheyDo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("sbSource") << "sbSource" << "Choose the source file";
        QTest::newRow("sbDest") << "sbDest" << "Choose the destination file";
    }
    void chooseButtonsSayWhatTheyDo()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        const auto* button = window.Form().findChild<QToolButton*>(name);
        QCOMPARE(button->accessibleName(), description);
        QCOMPARE(button->toolTip(), description);
        // The button shows only "...", so its purpose is given by the accessible name and the
        // tooltip.
        QCOMPARE(button->text(), QString("..."));
    }

    void windowsCarryTheProgramIcon()
    {
        // A null pixmap at 32 pixels means the icon has no image.
        QVERIFY(!window.Form().windowIcon().pixmap(32).isNull());
    }
};

PAIRVANE_UI_TEST_MAIN(FileDropTest)
#include "FileDropTest.moc"
