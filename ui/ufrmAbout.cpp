#include "ufrmAbout.h"
#include "ui_ufrmAbout.h"

#include "Application.h"
#include "Forms.h"

#include <QKeyEvent>
#include <QShowEvent>

TfrmAbout::TfrmAbout(QWidget* owner)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TfrmAbout>())
{
    ui->setupUi(this);
    ui->lblVersion->setText(ui->lblVersion->text().arg(QStringLiteral(PAIRVANE_VERSION)));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ScaleToTextHeight(*this);
    FitLabelsToText(*this);
    ui->btnOK->setFocus();
    ConnectHandler(ui->btnOK, &QPushButton::clicked, this, &TfrmAbout::btnOKClick);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    // No cancel button, so Esc does nothing; with no text to type into, O presses
    // OK as Alt+O does, with Shift or without.
    if (event->key() == Qt::Key_Escape)
        return;
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_O && others == Qt::NoModifier) {
        ui->btnOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    // Qt's own placement over a parent guesses at frames; this one measures them.
    QDialog::showEvent(event);
    if (!event->spontaneous() && parentWidget() != nullptr)
        CenterOver(*this, *parentWidget());
}

void TfrmAbout::btnOKClick()
{
    close();
}
