/*
 * The About form as built from its description; OK closes it.
 */
#include "ufrmAbout.h"

TfrmAbout::TfrmAbout(TForm& owner)
    : TForm(Description(), &owner)
{
}

void TfrmAbout::btnOKClick()
{
    Close();
}
