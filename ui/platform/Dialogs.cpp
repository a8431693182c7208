#include "Dialogs.h"

#include "Application.h"
#include "Forms.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// A message box centred on the screen rather than over the active window.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text, QMessageBox::Ok)
    {
        setDefaultButton(QMessageBox::Ok);
        setEscapeButton(QMessageBox::Ok);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        CenterOnScreen(*this);
    }
};

}

void ShowMessage(const QString& text)
{
    TMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text);
    Application().ShowModal(box);
}

void ShowErrorBox(const QString& title, const QString& text)
{
    TMessageBox box(QMessageBox::Critical, title, text);
    box.exec();
}

std::optional<QString> Execute(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    dialog.selectFile(chosen);
    return chosen;
}
