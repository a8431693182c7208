#pragma once

#include "Controls.h"
#include "FormDescription.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The platform's window for a form: each back end has its own, which does
// what the form's own calls ask of the window.
class TNativeForm;

// A window of the program's own, made from its description, which stays
// the form's for its life. Its components, which the platform makes from the
// description, are the form's and found by name. Enter presses a
// focused button and nothing else; Esc does nothing, since no form has a
// cancel button; the focus comes back where it was when the form is activated again.
class TForm {
public:
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    template <typename Component>
    Component& FindComponent(std::string_view name) const
    {
        if (auto* component = dynamic_cast<Component*>(Find(name)))
            return *component;
        throw std::logic_error("no such component: " + std::string(name));
    }

    std::string Caption() const;

    // The control with the keyboard focus in this form, if any; given the focus.
    TControl* ActiveControl() const;
    void SetActiveControl(TControl& control);

    // Whether files dropped on the form and its fields are taken.
    void SetAcceptDrops(bool accept);

    // As the close box: a modal form ends its showing, the main form the loop.
    void Close();

    // Shows the form until it is closed, the main form taking no input meanwhile:
    // not at all while a request to end stands, and with the default mouse pointer
    // while it is open.
    void ShowModal();

    // Runs the call through the handler boundary once the loop next dispatches.
    void Queue(std::function<void()> call);

    TNativeForm& Native() const { return *native_; }

protected:
    // The owner keeps a modal form above it; the main form has none.
    TForm(const TFormDescription& description, TForm* owner);

private:
    friend class TNativeForm;

    // For the platform, as it makes the window: the form's from now on.
    TComponent& Add(std::unique_ptr<TComponent> component);
    TComponent* Find(std::string_view name) const;

    std::unique_ptr<TNativeForm> native_;
    // After the window in the declaration, so that they go before it.
    std::vector<std::unique_ptr<TComponent>> components_;
};
