#pragma once

#include "Controls.h"

#include <string>

// An open or save dialog that opens on the name it returned last; none at first.
class TFileDialog : public TComponent {
public:
    // Shows the dialog modally, with the default mouse pointer: whether a name was
    // chosen. A choice makes its folder the current one, where a bare name typed
    // afterwards goes.
    virtual bool Execute() = 0;
    virtual std::string FileName() const = 0;

protected:
    using TComponent::TComponent;
};

// The information box: caption "Information", the text and one OK button,
// which Enter and Esc press; modal, centred on the screen, owned by the main
// form; not shown while a request to end stands.
void ShowMessage(const std::string& text);

inline constexpr char MessageCaption[] = "Information";
