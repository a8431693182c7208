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

TBounds Bounds(const QWidget& widget)
{
    const QRect place = widget.geometry();
    return {place.x(), place.y(), place.width(), place.height()};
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
std::string TQtButton::Caption() const { return FromQString(button_.text()); }
void TQtButton::Click() { button_.click(); }

TQtMenuItem::TQtMenuItem(std::string name, QAction& action) : TMenuItem(std::move(name)), action_(action) {}
std::string TQtMenuItem::Caption() const { return FromQString(action_.text()); }
void TQtMenuItem::Click() { action_.trigger(); }

TQtFileDialog::TQtFileDialog(std::string name, QFileDialog& dialog) : TFileDialog(std::move(name)), dialog_(dialog) {}

bool TQtFileDialog::Execute()
{
    // Given before the dialog shows: set on a shown dialog, the name pops its
    // completion list up, and that list outlives the dialog.
    if (!fileName_.empty())
        dialog_.selectFile(ToQString(fileName_));
    const TDefaultCursorWhileOpen defaultCursor;
    const int result = dialog_.exec();
    // A name typed and accepted with Enter leaves the completion list open on
    // its own, where it would take the next click anywhere in the program.
    for (const QCompleter* completer : dialog_.findChildren<QCompleter*>())
        completer->popup()->hide();
    if (result != QDialog::Accepted || dialog_.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog_.selectedFiles().constFirst();
    fileName_ = FromQString(chosen);
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    return true;
}

std::string TQtFileDialog::FileName() const
{
    return fileName_;
}
