/*
 * Implements TForm by forwarding to the TNativeForm it creates in its constructor and owns. Close
 * sends WM_CLOSE to the form's window and waits for it to be handled. ShowModal does nothing once
 * the application has been asked to end, and otherwise shows the default pointer while the form is
 * open.
 */
#include "Forms.h"

#include "Application.h"
#include "NativeForm.h"
#include "Screen.h"
#include "Win32Controls.h"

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
    return WindowText(native_->Handle());
}

TControl* TForm::ActiveControl() const
{
    return native_->ActiveControl();
}

void TForm::SetActiveControl(TControl& control)
{
    native_->SetActiveControl(control);
}

void TForm::SetAcceptDrops(bool accept)
{
    native_->SetAcceptDrops(accept);
}

void TForm::Close()
{
    ::SendMessageW(native_->Handle(), WM_CLOSE, 0, 0);
}

void TForm::ShowModal()
{
    if (Application().Terminated())
        return;
    const TDefaultCursorWhileOpen defaultCursor;
    native_->ShowModal();
}

void TForm::Queue(std::function<void()> call)
{
    native_->Queue(std::move(call));
}
