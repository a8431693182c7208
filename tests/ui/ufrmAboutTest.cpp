#include "UiTestSupport.h"

#include "Forms.h"
#include "Screen.h"
#include "ufrmAbout.h"
#include "ufrmMain.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

class ufrmAboutTest : public QObject {
    Q_OBJECT

private:
    MainWindowUnderTest window;

    // Opens Help > About..., hands the window to the check, and says how many
    // About windows there were while it was open and how many are left after.
    void ShowAbout(const std::function<void(TfrmAbout&)>& check, int* whileOpen, int* after)
    {
        const ModalWatcher watcher([&](QWidget& shown) {
            auto* about = qobject_cast<TfrmAbout*>(&shown);
            QVERIFY(about != nullptr);
            *whileOpen = static_cast<int>(window.Form().findChildren<TfrmAbout*>().size());
            check(*about);
            if (about->isVisible())
                about->close();
        });
        window.Form().findChild<QAction*>("mnuAbout")->trigger();
        *after = static_cast<int>(window.Form().findChildren<TfrmAbout*>().size());
    }

private slots:
    void init() { window.Open(); }
    void cleanup() { window.Close(); }

    void showsTitleDescriptionVersionAndCredit()
    {
        QString caption;
        QStringList texts;
        QSize client;
        QRect button;
        bool buttonHasFocus = false;
        QPoint offCentre(-1, -1);
        double ratio = 1;
        int whileOpen = 0;
        int after = 0;
        ShowAbout([&](TfrmAbout& about) {
            QVERIFY(QTest::qWaitForWindowActive(&about));
            caption = about.windowTitle();
            for (const char* name : {"lblTitle", "lblDesc", "lblVersion", "lblBy"})
                texts << about.findChild<QLabel*>(name)->text();
            client = about.size();
            ratio = static_cast<double>(QFontMetrics(about.font()).height()) / DesignTextHeight;
            button = about.findChild<QPushButton*>("btnOK")->geometry();
            buttonHasFocus = about.focusWidget() == about.findChild<QPushButton*>("btnOK");
            offCentre = about.frameGeometry().center() - window.Form().frameGeometry().center();
        }, &whileOpen, &after);

        const auto scaled = [ratio](int value) { return qRound(value * ratio); };
        QCOMPARE(caption, QString("About"));
        QCOMPARE(texts.mid(0, 3),
                 QStringList({"Pairvane", "A quick and dirty utility to swap byte ordering", "Version " PAIRVANE_VERSION}));
        QVERIFY(!texts[3].isEmpty());
        QCOMPARE(client, QSize(scaled(233), scaled(153)));
        QCOMPARE(button, QRect(scaled(80), scaled(120), scaled(75), scaled(25)));
        QVERIFY(buttonHasFocus);
        QVERIFY2(offCentre.manhattanLength() <= 2, "not centred over the main window");
        QCOMPARE(whileOpen, 1);
        QCOMPARE(after, 0);
    }

    // Only the keys of its button close it; Ctrl+O is no access key.
    void closesLikeItsButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << true;
        QTest::newRow("O") << int(Qt::Key_O) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+O") << int(Qt::Key_O) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Alt+Shift+O") << int(Qt::Key_O) << int(Qt::AltModifier | Qt::ShiftModifier) << true;
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << false;
    }
    void closesLikeItsButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        bool checked = false;
        int whileOpen = 0;
        int after = 0;
        ShowAbout([&](TfrmAbout& about) {
            // Access keys reach the active window only.
            about.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &about);
            QTest::keyClick(about.focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            if (closes) {
                // A space press is a button release away from a click.
                QTRY_VERIFY_WITH_TIMEOUT(!about.isVisible(), 1000);
            } else {
                // Whatever the key set going has run once the queue is empty.
                QCoreApplication::processEvents();
                QVERIFY(about.isVisible());
            }
            checked = true;
        }, &whileOpen, &after);
        QVERIFY(checked);
        QCOMPARE(after, 0);
    }

    void escapeDoesNothing()
    {
        bool stillOpen = false;
        int whileOpen = 0;
        int after = 0;
        ShowAbout([&](TfrmAbout& about) {
            QTest::keyClick(about.focusWidget(), Qt::Key_Escape);
            stillOpen = about.isVisible();
        }, &whileOpen, &after);
        QVERIFY(stillOpen);
    }

    // The default pointer while it is open, the hourglass back after; and every
    // showing is a window of its own, gone once it closes.
    void eachShowingIsNewAndKeepsThePointer()
    {
        TScreen::SetCursor(crHourGlass);
        for (int showing = 0; showing < 2; ++showing) {
            TCursor pointer = crHourGlass;
            int whileOpen = 0;
            int after = 0;
            ShowAbout([&](TfrmAbout&) { pointer = TScreen::Cursor(); }, &whileOpen, &after);
            QCOMPARE(pointer, crDefault);
            QCOMPARE(TScreen::Cursor(), crHourGlass);
            QCOMPARE(whileOpen, 1);
            QCOMPARE(after, 0);
        }
    }
};

PAIRVANE_UI_TEST_MAIN(ufrmAboutTest)
#include "ufrmAboutTest.moc"
