#pragma once

#include "Forms.h"

// Help > About...: the program's title, what it does, its version and who made it.
class TfrmAbout final : public TForm {
public:
    explicit TfrmAbout(TForm& owner);

private:
    static const TFormDescription& Description();

    void btnOKClick();
};
