#pragma once

#include "Forms.h"

// Help > About...: the program's title, what it does, its version and who made it.
class TfrmAbout final : public TForm {
public:
    explicit TfrmAbout(HWND owner);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COLORREF LabelColour(int id) const override;

private:
    void btnOKClick();
};
