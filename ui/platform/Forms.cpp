#include "Forms.h"

#include "Application.h"
#include "NativeForm.h"
#include "Screen.h"

#include <stdexcept>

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

void TEdit::CheckShown(const std::string& text, const std::string& shown)
{
    // A name that is not UTF-8 would come back from the field as another file's.
    if (shown != text)
        throw std::runtime_error("The window cannot show the name \"" + shown
                                 + "\": it is not valid UTF-8. Convert the file from a terminal with pairvane --convert.");
}

std::vector<TFileType> FileTypes(const char* filter)
{
    std::vector<std::string> parts{""};
    for (const char* c = filter; *c != '\0'; ++c) {
        if (*c == '|')
            parts.emplace_back();
        else
            parts.back().push_back(*c);
    }
    std::vector<TFileType> types;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        types.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : "*.*"});
    return types;
}
