#pragma once

#include "Dialogs.h"
#include "Forms.h"

#include <string>

// The working window: a source and a destination path, and Go.
class TfrmMain final : public TForm {
public:
    TfrmMain();

    // As if the path had been chosen in the source dialog, once the loop runs;
    // a failure to load it is shown.
    void OpenSourceWhenShown(const std::string& path);

private:
    static const TFormDescription& Description();

    void sbSourceClick();
    void sbDestClick();
    void btnGoClick();
    void mnuExitClick();
    void mnuAboutClick();
    // A file dropped on the window is a source chosen; on the destination field, a destination.
    void FormDropFile(const std::string& path);
    void edtDestDropFile(const std::string& path);

    // What choosing a source does once its name is known, whether from the dialog, a drop or the start.
    void SourceChosen(const std::string& path);

    TEdit& edtSource;
    TEdit& edtDest;
    TButton& sbSource;
    TButton& sbDest;
    TButton& btnGo;
    TFileDialog& dlgSource;
    TFileDialog& dlgDest;
};
