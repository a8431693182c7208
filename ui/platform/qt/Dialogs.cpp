#include "Dialogs.h"

#include "Application.h"
#include "MessageBox.h"
#include "Screen.h"
#include "Texts.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QVariant>

namespace {

constexpr const char* LastChoice = "pairvaneLastChoice";

}

void ShowMessage(const QString& text)
{
    TMessageBox box(QMessageBox::Information, QString::fromUtf8(MessageCaption), text, Application().MainForm());
    Application().ShowModal(box);
}

std::optional<QString> ChooseFile(QFileDialog& dialog)
{
    // Given before the dialog shows: set on a shown dialog, the name pops its
    // completion list up, and that list outlives the dialog.
    const QString last = dialog.property(LastChoice).toString();
    if (!last.isEmpty())
        dialog.selectFile(last);
    const TDefaultCursorWhileOpen defaultCursor;
    const int result = dialog.exec();
    // A name typed and accepted with Enter leaves the completion list open on
    // its own, where it would take the next click anywhere in the program.
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>())
        completer->popup()->hide();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    dialog.setProperty(LastChoice, chosen);
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    return chosen;
}
