/*
 * Holds a form's components by name and hands the window's work to the platform's form made from
 * the description. Modal shows are skipped once a request to end stands. Queued calls run through
 * RunHandler, so their failures are shown and a close asked for meanwhile waits.
 */
#include "Forms.h"

#include "Application.h"
#include "NativeForm.h"
#include "Screen.h"

TForm::TForm(const TFormDescription& description, TForm* owner)
{
    // Made once the components it adds have their place.
    native_ = std::make_unique<TNativeForm>(*this, description, owner);
}

TForm::~TForm() = default;

TComponent& TForm::Add(std::unique_ptr<TComponent> component)
{
    components_.push_back(std::move(component));
    return *components_.back();
}

TComponent* TForm::Find(std::string_view name) const
{
    // Searches in the order the components were added, so with duplicate names the first one added
    // is returned.
    for (const auto& component : components_) {
        if (component->Name() == name)
            return component.get();
    }
    return nullptr;
}

std::string TForm::Caption() const
{
    return native_->Caption();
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
    native_->Close();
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
    native_->Queue([call = std::move(call)] { Application().RunHandler(call); });
}
