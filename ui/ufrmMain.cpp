#include "ufrmMain.h"

#include "Application.h"
#include "Dialogs.h"
#include "MessagePump.h"
#include "Screen.h"
#include "Texts.h"
#include "ufrmAbout.h"

#include "BuildDestName.h"
#include "ConvertFile.h"

#include <memory>
#include <vector>

namespace {

// One conversion at a time: while one runs, nothing may start another or
// change where it goes. The fields stay selectable; the menu stays live. A
// disabled button gives the focus away; it comes back.
class TConversionLock {
public:
    TConversionLock(TForm& form, std::vector<TButton*> buttons, std::vector<TEdit*> fields)
        : form_(form), buttons_(std::move(buttons)), fields_(std::move(fields)), focus_(form.ActiveControl())
    {
        Lock(true);
    }
    ~TConversionLock()
    {
        Lock(false);
        if (focus_ != nullptr)
            form_.SetActiveControl(*focus_);
    }
    TConversionLock(const TConversionLock&) = delete;
    TConversionLock& operator=(const TConversionLock&) = delete;

private:
    void Lock(bool locked)
    {
        for (TButton* button : buttons_)
            button->SetEnabled(!locked);
        for (TEdit* field : fields_)
            field->SetReadOnly(locked);
        form_.SetAcceptDrops(!locked);
    }

    TForm& form_;
    std::vector<TButton*> buttons_;
    std::vector<TEdit*> fields_;
    TControl* focus_;
};

}

TfrmMain::TfrmMain()
    : TForm(Description(), nullptr)
    , edtSource(FindComponent<TEdit>("edtSource"))
    , edtDest(FindComponent<TEdit>("edtDest"))
    , sbSource(FindComponent<TButton>("sbSource"))
    , sbDest(FindComponent<TButton>("sbDest"))
    , btnGo(FindComponent<TButton>("btnGo"))
    , dlgSource(FindComponent<TFileDialog>("dlgSource"))
    , dlgDest(FindComponent<TFileDialog>("dlgDest"))
{
}

void TfrmMain::OpenSourceWhenShown(const std::string& path)
{
    Queue([this, path] { SourceChosen(path); });
}

void TfrmMain::sbSourceClick()
{
    if (dlgSource.Execute())
        SourceChosen(dlgSource.FileName());
}

void TfrmMain::FormDropFile(const std::string& path)
{
    SourceChosen(path);
}

void TfrmMain::SourceChosen(const std::string& path)
{
    edtSource.SetText(path);
    edtDest.SetText(BuildDestName(path));

    // Read through once so that a file that cannot be read says so now, not at Go.
    CheckReadable(edtSource.Text());
    TScreen::SetCursor(crDefault);
}

void TfrmMain::sbDestClick()
{
    if (dlgDest.Execute())
        edtDest.SetText(dlgDest.FileName());
}

void TfrmMain::edtDestDropFile(const std::string& path)
{
    edtDest.SetText(path);
}

void TfrmMain::btnGoClick()
{
    if (edtSource.Text().empty() || edtDest.Text().empty()) {
        ShowMessage(EmptyFieldsText);
        return;
    }

    {
        const TConversionLock lock(*this, {&btnGo, &sbSource, &sbDest}, {&edtSource, &edtDest});
        const THourGlass hourGlass;
        TMessagePump pump(Application());
        ConvertFile(edtSource.Text(), edtDest.Text(), pump);
    }
    // Shown over controls that answer again.
    ShowMessage(DoneText);
}

void TfrmMain::mnuExitClick()
{
    Close();
}

void TfrmMain::mnuAboutClick()
{
    const auto about = std::make_unique<TfrmAbout>(*this);
    about->ShowModal();
}
