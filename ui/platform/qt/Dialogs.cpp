#include "Dialogs.h"

#include "Application.h"
#include "Forms.h"
#include "MessageBox.h"
#include "NativeForm.h"
#include "QtText.h"
#include "Screen.h"

// Shows the information box, owned by the main form's window while there is one, and not at all
// once the user has asked to end.
void ShowMessage(const std::string& text)
{
    if (Application().Terminated())
        return;
    const TForm* owner = Application().MainForm();
    TMessageBox box(QMessageBox::Information, QString::fromUtf8(MessageCaption), ToQString(text),
                    owner != nullptr ? &owner->Native().Window() : nullptr);
    const TDefaultCursorWhileOpen defaultCursor;
    box.exec();
}
