/*
 * Installs an accessibility factory that gives Qt its own interfaces for a form's dialog and for
 * the line edits in a form's window, both known by FormProperty being set on the window, and
 * nullptr for anything else so Qt uses its defaults. The dialog adds its modal state; a field
 * reports read-only from the line edit and serves reading, selecting and editing its text straight
 * from it.
 */
#include "Accessibility.h"

#include "NativeForm.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QLineEdit>

namespace {

// Qt's own interface for a dialog, with the modality Qt leaves out.
class TFormAccessible final : public QAccessibleWidget {
public:
    explicit TFormAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Read from the widget at each query, so it follows the dialog's modality at that moment.
        state.modal = widget()->isModal();
        return state;
    }
};

// A form's field as Qt tells of a line edit, but editable only while it
// takes typing: Qt calls every line edit editable, read-only or not.
class TFieldAccessible final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit TFieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Field().isReadOnly();
        // Selectable text stays set either way, so a read-only field's text can still be selected
        // and read.
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? Field().text() : QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType kind) override
    {
        // Every field gives the text interface; the editable one only while the field takes
        // typing.
        if (kind == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (kind == QAccessible::EditableTextInterface && !Field().isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(kind);
    }

    // A line edit has at most one selection, index 0; any other index, or none selected, gives
    // 0..0. A selection of 3 from offset 2 gives start 2, end 5.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && Field().hasSelectedText()) {
            *start = Field().selectionStart();
            *end = *start + Field().selectionLength();
        }
    }
    int selectionCount() const override { return Field().hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Field().deselect();
    }
    // End is exclusive, so the length passed is end - start; other indexes are ignored.
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            Field().setSelection(start, end - start);
    }
    int cursorPosition() const override { return Field().cursorPosition(); }
    void setCursorPosition(int position) override { Field().setCursorPosition(position); }
    QString text(int start, int end) const override { return Field().text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Field().text().size()); }
    // The whole field: Qt's line edit tells no place of a character.
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The point comes in screen coordinates and is mapped into the field first.
        return Field().cursorPositionAt(Field().mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { Field().setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        // Insertion is this with an empty range and deletion with empty text; the whole text is
        // rebuilt and set at once.
        Field().setText(Field().text().replace(start, end - start, text));
    }

private:
    QLineEdit& Field() const { return *static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* FormAccessible(const QString&, QObject* object)
{
    if (auto* dialog = qobject_cast<QDialog*>(object); dialog != nullptr && dialog->property(FormProperty).isValid())
        return new TFormAccessible(dialog);
    auto* field = qobject_cast<QLineEdit*>(object);
    if (field != nullptr && field->window()->property(FormProperty).isValid())
        return new TFieldAccessible(field);
    return nullptr;
}

}

void InstallFormAccessibility()
{
    QAccessible::installFactory(FormAccessible);
}
