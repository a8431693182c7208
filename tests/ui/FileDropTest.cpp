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
    const QPoint centre = target.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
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
    std::unique_ptr<TfrmMain> form;
    std::unique_ptr<QTemporaryDir> folder;

    QLineEdit* edtSource() const { return form->findChild<QLineEdit*>("edtSource"); }
    QLineEdit* edtDest() const { return form->findChild<QLineEdit*>("edtDest"); }
    QString Path(const QString& name) const { return folder->filePath(name); }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<TfrmMain>();
        form->show();
        QFile file(Path("game.rom"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abcd");
    }
    void cleanup()
    {
        form.reset();
        folder.reset();
    }

    void fileOnWindowIsChosenSource()
    {
        edtDest()->setText("typed");
        int boxes = 0;
        const ModalWatcher watcher([&](QWidget& box) {
            ++boxes;
            CloseMessageBox(box);
        });

        QVERIFY(Drop(*form, *Carrying({QUrl::fromLocalFile(Path("game.rom"))})));

        QCOMPARE(edtSource()->text(), Path("game.rom"));
        QCOMPARE(edtDest()->text(), Path("game-OUT.bin"));
        QCOMPARE(boxes, 0);
    }

    void missingFileOnWindowFailsLikeTheDialog()
    {
        QStringList shown;
        const ModalWatcher watcher([&](QWidget& box) { shown << CloseMessageBox(box).text; });

        QVERIFY(Drop(*form, *Carrying({QUrl::fromLocalFile(Path("gone.rom"))})));

        QCOMPARE(edtSource()->text(), Path("gone.rom"));
        QCOMPARE(edtDest()->text(), Path("gone-OUT.bin"));
        QCOMPARE(shown, QStringList{"Cannot open file \"" + Path("gone.rom") + "\". No such file or directory."});
    }

    void fileOnDestinationSetsOnlyDestination()
    {
        edtSource()->setText("kept");
        QVERIFY(Drop(*edtDest(), *Carrying({QUrl::fromLocalFile(Path("out.bin"))})));
        QCOMPARE(edtDest()->text(), Path("out.bin"));
        QCOMPARE(edtSource()->text(), QString("kept"));
    }

    void otherDropsAreRefused_data()
    {
        QTest::addColumn<Urls>("urls");
        QTest::addColumn<QString>("text");
        QTest::newRow("two files") << Urls{QUrl::fromLocalFile("/a.rom"), QUrl::fromLocalFile("/b.rom")} << QString();
        QTest::newRow("remote address") << Urls{QUrl("https://host/game.rom")} << QString();
        QTest::newRow("text") << Urls{} << QString("file:///roms/game.rom");
    }
    void otherDropsAreRefused()
    {
        QFETCH(Urls, urls);
        QFETCH(QString, text);
        const auto data = Carrying(urls, text);
        QVERIFY(!Drop(*form, *data));
        QVERIFY(!Drop(*edtSource(), *data));
        QVERIFY(!Drop(*edtDest(), *data));
        QCOMPARE(edtSource()->text(), QString());
        QCOMPARE(edtDest()->text(), QString());
    }

    // The source field inserts no text: its drop is the window's.
    void fileOnSourceFieldIsChosenSource()
    {
        QVERIFY(Drop(*edtSource(), *Carrying({QUrl::fromLocalFile(Path("game.rom"))})));
        QCOMPARE(edtSource()->text(), Path("game.rom"));
        QCOMPARE(edtDest()->text(), Path("game-OUT.bin"));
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
        const auto* button = form->findChild<QToolButton*>(name);
        QCOMPARE(button->accessibleName(), description);
        QCOMPARE(button->toolTip(), description);
        QCOMPARE(button->text(), QString("..."));
    }

    void windowsCarryTheProgramIcon()
    {
        QVERIFY(!form->windowIcon().pixmap(32).isNull());
    }
};

PAIRVANE_UI_TEST_MAIN(FileDropTest)
#include "FileDropTest.moc"
