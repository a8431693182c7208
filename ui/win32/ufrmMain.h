#pragma once

#include "Dialogs.h"
#include "Forms.h"

#include <shellapi.h>

#include <string>

// The working window: a source and a destination path, and Go.
class TfrmMain final : public TForm {
public:
    TfrmMain();
    ~TfrmMain() override;

    // As if the path had been chosen in the source dialog, once the loop runs;
    // a failure to load it is shown.
    void OpenSourceWhenShown(const std::wstring& path);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void sbSourceClick();
    void sbDestClick();
    void btnGoClick();
    void mnuExitClick();
    void mnuAboutClick();

    // What choosing a source does once its name is known, whether from the dialog or a drop.
    void SourceChosen(const std::wstring& path);
    void FilesDropped(HDROP drop);

    std::wstring FieldText(int id) const;
    void SetFieldText(int id, const std::wstring& text);

    TFileDialog dlgSource;
    TFileDialog dlgDest;
    std::wstring sourceAtStart_;
};
