#include "ufrmMain.h"
#include "ui_ufrmMain.h"

#include "Application.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MessagePump.h"
#include "Screen.h"
#include "FileDrop.h"
#include "Texts.h"
#include "ufrmAbout.h"

#include "BuildDestName.h"
#include "ConvertFile.h"

#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QShowEvent>

#include <stdexcept>

namespace {

std::string PathFromText(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString TextFromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// One conversion at a time: while one runs, nothing may start another or
// change where it goes. The fields stay selectable; the menu stays live.
class TConversionLock {
public:
    TConversionLock(Ui::TfrmMain& ui, QWidget& form) : ui_(ui), form_(form) { Lock(true); }
    ~TConversionLock() { Lock(false); }
    TConversionLock(const TConversionLock&) = delete;
    TConversionLock& operator=(const TConversionLock&) = delete;

private:
    void Lock(bool locked)
    {
        ui_.btnGo->setEnabled(!locked);
        ui_.sbSource->setEnabled(!locked);
        ui_.sbDest->setEnabled(!locked);
        ui_.edtSource->setReadOnly(locked);
        ui_.edtDest->setReadOnly(locked);
        form_.setAcceptDrops(!locked);
        ui_.edtDest->setAcceptDrops(!locked);
    }

    Ui::TfrmMain& ui_;
    QWidget& form_;
};

}

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrmMain>())
    , dlgSource(new QFileDialog(this, QString::fromUtf8(SourceDialogTitle)))
    , dlgDest(new QFileDialog(this, QString::fromUtf8(DestDialogTitle)))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ScaleToTextHeight(*ui->clientArea);
    FitLabelsToText(*ui->clientArea);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->edtSource->setFocus();

    // A name that does not exist yet may be chosen; loading it tells.
    dlgSource->setFileMode(QFileDialog::AnyFile);
    dlgSource->setAcceptMode(QFileDialog::AcceptOpen);
    // One entry, shown as "All Files", that lists every file.
    dlgSource->setOption(QFileDialog::HideNameFilterDetails);
    dlgSource->setNameFilter(QStringLiteral("All Files (*)"));
    dlgDest->setAcceptMode(QFileDialog::AcceptSave);
    dlgDest->setOption(QFileDialog::DontConfirmOverwrite);
    // One entry labelled "*.*" that lists every file, with or without a full stop.
    dlgDest->setOption(QFileDialog::HideNameFilterDetails);
    dlgDest->setNameFilter(QStringLiteral("*.* (*)"));

    ConnectHandler(ui->sbSource, &QToolButton::clicked, this, &TfrmMain::sbSourceClick);
    ConnectHandler(ui->sbDest, &QToolButton::clicked, this, &TfrmMain::sbDestClick);
    ConnectHandler(ui->btnGo, &QPushButton::clicked, this, &TfrmMain::btnGoClick);
    ConnectHandler(ui->mnuExit, &QAction::triggered, this, &TfrmMain::mnuExitClick);
    ConnectHandler(ui->mnuAbout, &QAction::triggered, this, &TfrmMain::mnuAboutClick);

    // A file dropped on the window is a source chosen; on the destination field, a destination.
    new TFileDrop(*this, [this](const QString& path) { OpenSource(path); });
    new TFileDrop(*ui->edtDest, [this](const QString& path) { ui->edtDest->setText(path); });
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::showEvent(QShowEvent* event)
{
    // Placed when shown, once the size with the menu bar and the frame are known.
    if (!event->spontaneous())
        CenterOnScreen(*this);
    QMainWindow::showEvent(event);
}

void TfrmMain::sbSourceClick()
{
    if (const std::optional<QString> chosen = ChooseFile(*dlgSource))
        SourceChosen(*chosen);
}

void TfrmMain::OpenSource(const QString& path)
{
    Application().RunHandler([&] { SourceChosen(path); });
}

void TfrmMain::OpenSourceFromCommandLine(const QByteArray& path)
{
    Application().RunHandler([&] {
        const QString shown = QFile::decodeName(path);
        // Qt reads names as UTF-8: any other name would come back as another file's.
        if (QFile::encodeName(shown) != path)
            throw std::runtime_error("The window cannot show the name \"" + shown.toStdString()
                                     + "\": it is not valid UTF-8. Convert the file from a terminal with pairvane --convert.");
        SourceChosen(shown);
    });
}

void TfrmMain::SourceChosen(const QString& path)
{
    ui->edtSource->setText(path);
    ui->edtDest->setText(TextFromPath(BuildDestName(PathFromText(path))));

    // Read through once so that a file that cannot be read says so now, not at Go.
    CheckReadable(PathFromText(ui->edtSource->text()));
    TScreen::SetCursor(crDefault);
}

void TfrmMain::sbDestClick()
{
    if (const std::optional<QString> chosen = ChooseFile(*dlgDest))
        ui->edtDest->setText(*chosen);
}

void TfrmMain::btnGoClick()
{
    if (ui->edtSource->text().isEmpty() || ui->edtDest->text().isEmpty()) {
        ShowMessage(QString::fromUtf8(EmptyFieldsText));
        return;
    }

    {
        const TConversionLock lock(*ui, *this);
        const THourGlass hourGlass;
        TMessagePump pump(Application());
        ConvertFile(PathFromText(ui->edtSource->text()), PathFromText(ui->edtDest->text()), pump);
    }
    // Shown over controls that answer again.
    ShowMessage(QString::fromUtf8(DoneText));
}

void TfrmMain::mnuExitClick()
{
    close();
}

void TfrmMain::mnuAboutClick()
{
    const auto about = std::make_unique<TfrmAbout>(this);
    Application().ShowModal(*about);
}
