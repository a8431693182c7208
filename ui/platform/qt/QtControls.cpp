/*
 * Adapts Qt widgets to the program's component interfaces. Labels, edits, buttons and menu items
 * hold their widget or action by reference and forward each query and command to it, converting
 * text between UTF-8 std::string and QString. The file dialog component builds its QFileDialog on
 * the first Execute and keeps it. It remembers the last chosen name to select next time, and makes
 * that file's folder the process's current directory.
 */
#include "QtControls.h"

#include "QtText.h"
#include "Screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>


namespace {

// The geometry is relative to the widget's parent, the client area.
TBounds Bounds(const QWidget& widget)
{
    const QRect place = widget.geometry();
    return {place.x(), place.y(), place.width(), place.height()};
}

// "*.*" is every file, with a full stop or without.
QString NameFilters(const char* filter)
{
    QStringList filters;
    for (const TFileType& type : FileTypes(filter)) {
        QString patterns = ToQString(type.patterns);
        // Patterns arrive separated by ';' but Qt wants spaces. For example, '*.txt;*.*' becomes
        // '*.txt *', and the labelled entries are joined with ';;'.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' ')).replace(QStringLiteral("*.*"), QStringLiteral("*"));
        filters << ToQString(type.label) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}

TQtLabel::TQtLabel(std::string name, QLabel& label) : TLabel(std::move(name)), label_(label) {}
TBounds TQtLabel::BoundsRect() const { return Bounds(label_); }
std::string TQtLabel::Caption() const { return FromQString(label_.text()); }

TQtEdit::TQtEdit(std::string name, QLineEdit& edit) : TEdit(std::move(name)), edit_(edit) {}
TBounds TQtEdit::BoundsRect() const { return Bounds(edit_); }
std::string TQtEdit::Text() const { return FromQString(edit_.text()); }
bool TQtEdit::ReadOnly() const { return edit_.isReadOnly(); }
void TQtEdit::SetReadOnly(bool readOnly) { edit_.setReadOnly(readOnly); }

// CheckShown gets the original text and what survives its round trip through QString, before the
// edit is changed.
void TQtEdit::SetText(const std::string& text)
{
    const QString shown = ToQString(text);
    CheckShown(text, FromQString(shown));
    edit_.setText(shown);
}

TQtButton::TQtButton(std::string name, QAbstractButton& button) : TButton(std::move(name)), button_(button) {}
TBounds TQtButton::BoundsRect() const { return Bounds(button_); }
bool TQtButton::Enabled() const { return button_.isEnabled(); }
void TQtButton::SetEnabled(bool enabled) { button_.setEnabled(enabled); }
void TQtButton::Click() { button_.click(); }

TQtMenuItem::TQtMenuItem(std::string name, QAction& action) : TMenuItem(std::move(name)), action_(action) {}
std::string TQtMenuItem::Caption() const { return FromQString(action_.text()); }
void TQtMenuItem::Click() { action_.trigger(); }

TQtFileDialog::TQtFileDialog(QWidget& owner, const TFileDialogDescription& description)
    : TFileDialog(description.name), owner_(owner), description_(description)
{
}

// Returns the cached dialog after the first call. The dialog is parented to the form's window,
// which keeps it from then on.
QFileDialog& TQtFileDialog::Dialog()
{
    if (dialog_ != nullptr)
        return *dialog_;
    dialog_ = new QFileDialog(&owner_, QString::fromUtf8(description_.title));
    if (description_.kind == TFileDialogKind::Open) {
        // A name that does not exist yet may be chosen; loading it tells.
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    } else {
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        // A save dialog skips Qt's overwrite confirmation.
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    // The filter list shows only the labels, not their patterns.
    dialog_->setOption(QFileDialog::HideNameFilterDetails);
    dialog_->setNameFilter(NameFilters(description_.filter));
    return *dialog_;
}

bool TQtFileDialog::Execute()
{
    QFileDialog& dialog = Dialog();
    // Given before the dialog shows: set on a shown dialog, the name pops its
    // completion list up, and that list outlives the dialog.
    if (!fileName_.empty())
        dialog.selectFile(ToQString(fileName_));
    const TDefaultCursorWhileOpen defaultCursor;
    const int result = dialog.exec();
    // A name typed and accepted with Enter leaves the completion list open on
    // its own, where it would take the next click anywhere in the program.
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>())
        completer->popup()->hide();
    // A cancel, or an accept with no file, leaves fileName_ as it was, so the next Execute selects
    // the earlier name again.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    fileName_ = FromQString(chosen);
    // The chosen file's folder becomes the process's current directory, which later relative paths
    // resolve against.
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    return true;
}

std::string TQtFileDialog::FileName() const
{
    return fileName_;
}
