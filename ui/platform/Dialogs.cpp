/*
 * Shows the information box with the default pointer, and skips it once a request to end stands.
 */
#include "Dialogs.h"

#include "Application.h"
#include "NativeApplication.h"
#include "Screen.h"

void ShowMessage(const std::string& text)
{
    if (Application().Terminated())
        return;
    const TDefaultCursorWhileOpen defaultCursor;
    Application().Native().ShowBox(TBoxKind::Information, MessageCaption, text);
}
