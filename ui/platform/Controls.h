#pragma once

#include "FormDescription.h"

#include <string>

// The parts of a form, made by the platform from its description and owned by
// the form. Texts are the program's: paths as the core takes them, UTF-8 otherwise.
class TComponent {
public:
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }

protected:
    explicit TComponent(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

class TControl : public TComponent {
public:
    // The place and size in the form's client area.
    virtual TBounds BoundsRect() const = 0;

protected:
    using TComponent::TComponent;
};

class TLabel : public TControl {
public:
    virtual std::string Caption() const = 0;

protected:
    using TControl::TControl;
};

class TEdit : public TControl {
public:
    virtual std::string Text() const = 0;
    // Throws when the field cannot show the text so that it gives it back unchanged.
    virtual void SetText(const std::string& text) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;

protected:
    using TControl::TControl;
    // Throws the refusal of a text the field would give back as shown instead.
    static void CheckShown(const std::string& text, const std::string& shown);
};

// A push button or a speed button.
class TButton : public TControl {
public:
    virtual std::string Caption() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // As a click with the mouse: the form's handler runs.
    virtual void Click() = 0;

protected:
    using TControl::TControl;
};

class TMenuItem : public TComponent {
public:
    virtual std::string Caption() const = 0;
    virtual void Click() = 0;

protected:
    using TComponent::TComponent;
};
