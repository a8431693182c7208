/*
 * Implements the form over its native form, which builds the Qt window and its components from the
 * description; each call here reads or drives that window.
 */
#include "Forms.h"

#include "Application.h"
#include "NativeForm.h"
#include "QtText.h"
#include "Screen.h"

#include <QDialog>
#include <QWidget>

TForm::TForm(const TFormDescription& description, TForm* owner)
    : native_(std::make_unique<TNativeForm>(*this, description, owner))
{
}

TForm::~TForm() = default;

TComponent* TForm::Find(std::string_view name) const
{
    return native_->Find(name);
}

std::string TForm::Caption() const
{
    return FromQString(native_->Window().windowTitle());
}

TControl* TForm::ActiveControl() const
{
    return native_->ControlOf(native_->Window().focusWidget());
}

void TForm::SetActiveControl(TControl& control)
{
    // Only the client area's direct children are searched; each whose control is this one gets the
    // focus.
    for (QWidget* widget : native_->ClientArea().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (native_->ControlOf(widget) == &control)
            widget->setFocus();
    }
}

void TForm::SetAcceptDrops(bool accept)
{
    native_->SetAcceptDrops(accept);
}

void TForm::Close()
{
    native_->Window().close();
}

void TForm::ShowModal()
{
    // Once the user has asked to end, no modal form starts its nested loop.
    if (Application().Terminated())
        return;
    auto* dialog = qobject_cast<QDialog*>(&native_->Window());
    if (dialog == nullptr)
        throw std::logic_error("only a form with an owner is shown modally");
    const TDefaultCursorWhileOpen defaultCursor;
    dialog->exec();
}

void TForm::Queue(std::function<void()> call)
{
    // Queued, so the call runs from the event loop after the current handler returns; Qt drops it
    // if the window is destroyed first.
    QMetaObject::invokeMethod(
        &native_->Window(), [call = std::move(call)] { Application().RunHandler(call); }, Qt::QueuedConnection);
}
