#include "../UiTestSupport.h"

#include "Dialogs.h"
#include "Forms.h"
#include "MessagePump.h"
#include "Screen.h"

#include "StreamErrors.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TScreen::SetCursor(crDefault); }

    void titleFromExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("first character kept") << "/usr/bin/pairvane" << "pairvane";
        QTest::newRow("others lowered") << "/opt/PAIRVANE" << "Pairvane";
        QTest::newRow("first stop ends it") << "/opt/My.Tool.v2.exe" << "My";
        QTest::newRow("stop in folder") << "/opt/v1.2/Tool" << "Tool";
        QTest::newRow("nothing before the stop") << "/opt/.tool" << "";
    }
    void titleFromExecutable()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(TitleFromExecutable(path), title);
    }

    void failureInHandlerReachesErrorDisplay()
    {
        SeenBox seen;
        TCursor pointer = crHourGlass;
        const ModalWatcher watcher([&](QWidget& box) {
            pointer = TScreen::Cursor();
            seen = CloseMessageBox(box);
        });
        TScreen::SetCursor(crHourGlass);
        bool after = false;

        Application().RunHandler([&] {
            throw EFOpenError("/no/such/folder/game.rom", ENOENT);
            after = true;
        });

        QVERIFY(!after);
        QCOMPARE(seen.title, QString("Applicationtest"));
        QCOMPARE(seen.text, QString("Cannot open file \"/no/such/folder/game.rom\". No such file or directory."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, 1);
        QCOMPARE(pointer, crDefault);
        QCOMPARE(TScreen::Cursor(), crHourGlass);
    }

    void messageIsCentredInformationBox()
    {
        SeenBox seen;
        QPoint offCentre(-1, -1);
        TCursor pointer = crHourGlass;
        const ModalWatcher watcher([&](QWidget& box) {
            offCentre = box.frameGeometry().center() - box.screen()->availableGeometry().center();
            pointer = TScreen::Cursor();
            seen = CloseMessageBox(box);
        });
        TScreen::SetCursor(crHourGlass);

        ShowMessage("Done!");

        QCOMPARE(seen.title, QString("Information"));
        QCOMPARE(seen.text, QString("Done!"));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.buttons, 1);
        QVERIFY(seen.okIsDefaultAndEscape);
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1, "not centred on the screen");
        QCOMPARE(pointer, crDefault);
        QCOMPARE(TScreen::Cursor(), crHourGlass);
    }

    // Closed in the middle of a handler, the main form stays; the handler runs
    // to its end with the program's own boxes ending at once, the error display
    // still shown; then the loop ends.
    void closeDuringHandlerIsKeptUntilItEnds()
    {
        QWidget form;
        QStringList shown;
        const ModalWatcher watcher([&](QWidget& box) { shown << CloseMessageBox(box).text; });
        bool visibleAfterClose = false;
        QTimer::singleShot(0, [&] {
            Application().RunHandler([&] {
                form.close();
                visibleAfterClose = form.isVisible();
                ShowMessage("Done!");
                throw EReadError();
            });
        });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

        QCOMPARE(Application().Run(form), 0);

        QVERIFY(visibleAfterClose);
        QCOMPARE(shown, QStringList{"Stream read error."});
    }

    // While the main form runs, both kinds of box are its modal dialogs: on
    // Wayland nothing else tells the compositor which window a box is about.
    void boxesBelongToTheMainForm()
    {
        QWidget form;
        QList<const QWidget*> owners;
        QList<Qt::WindowModality> modality;
        const ModalWatcher watcher([&](QWidget& box) {
            owners << box.parentWidget();
            modality << box.windowModality();
            CloseMessageBox(box);
        });
        QTimer::singleShot(0, [&] {
            Application().RunHandler([&] {
                ShowMessage("Done!");
                throw EReadError();
            });
            form.close();
        });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

        QCOMPARE(Application().Run(form), 0);

        QCOMPARE(owners, (QList<const QWidget*>{&form, &form}));
        QCOMPARE(modality, (QList<Qt::WindowModality>{Qt::ApplicationModal, Qt::ApplicationModal}));
    }

    void closeWithNoHandlerEndsLoop()
    {
        QWidget form;
        QTimer::singleShot(0, [&] { form.close(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application().Run(form), 0);
        QVERIFY(!form.isVisible());
    }

    void pumpDispatchesEverythingQueuedAtFirstCall()
    {
        QStringList ran;
        QTimer::singleShot(0, [&] { ran << "timer"; });
        QMetaObject::invokeMethod(qApp, [&] { ran << "queued"; }, Qt::QueuedConnection);
        TMessagePump pump(Application());

        pump();

        QCOMPARE(ran.size(), 2);
    }

    void cursorIsSetNotStacked()
    {
        TScreen::SetCursor(crHourGlass);
        TScreen::SetCursor(crHourGlass);
        QCOMPARE(TScreen::Cursor(), crHourGlass);
        TScreen::SetCursor(crDefault);
        QCOMPARE(TScreen::Cursor(), crDefault);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // A form whose text measures twice the design height is laid out twice as large.
    void formScalesWithItsTextHeight()
    {
        QWidget form;
        QFont font = form.font();
        font.setPixelSize(22);
        form.setFont(font);
        const double ratio = static_cast<double>(QFontMetrics(font).height()) / DesignTextHeight;
        QVERIFY2(ratio > 1.5, "the larger font should measure well above the design height");
        form.resize(100, 50);
        auto* edit = new QLineEdit(&form);
        edit->setGeometry(10, 20, 30, 21);
        auto* ownFont = new QLabel(&form);
        QFont labelFont = ownFont->font();
        labelFont.setPointSize(16);
        ownFont->setFont(labelFont);
        auto* parentFont = new QLabel(&form);
        const QFont inherited = parentFont->font();

        ScaleToTextHeight(form);

        const auto scaled = [ratio](int value) { return qRound(value * ratio); };
        QCOMPARE(form.size(), QSize(scaled(100), scaled(50)));
        QCOMPARE(edit->geometry(), QRect(scaled(10), scaled(20), scaled(30), scaled(21)));
        QCOMPARE(ownFont->font().pointSizeF(), 16 * ratio);
        QCOMPARE(parentFont->font(), inherited);
    }
};

PAIRVANE_UI_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
