/*
 * Shows an information message box with the default pointer, unless the application has been asked
 * to end.
 */
#include "Dialogs.h"

#include "Application.h"
#include "MessageBox.h"
#include "Screen.h"

#include "win32/WideText.h"

void ShowMessage(const std::string& text)
{
    if (Application().Terminated())
        return;
    const TDefaultCursorWhileOpen defaultCursor;
    ShowMessageBox(Utf16(MessageCaption), Utf16(text), MB_ICONINFORMATION);
}
