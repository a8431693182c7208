/*
 * Lays out the About form as static data: four labels and an OK button, each with its bounds, text
 * and font, and the form around them.
 */
#include "ufrmAbout.h"

const TFormDescription& TfrmAbout::Description()
{
    // Function-local statics are built once, on the first call, and live on, so the reference
    // returned stays valid. A negative font height gives the character height in pixels, as in
    // LOGFONT.
    static const TControlDescription controls[] = {
        {.name = "lblTitle", .kind = TControlKind::Label, .bounds = {8, 8, 88, 24}, .text = "Pairvane", .fontHeight = -21},
        {.name = "lblDesc", .kind = TControlKind::Label, .bounds = {11, 40, 214, 26},
         .text = "A quick and dirty utility to swap byte ordering", .fontHeight = -11, .color = TColor::Gray,
         .wordWrap = true},
        {.name = "lblVersion", .kind = TControlKind::Label, .bounds = {77, 72, 71, 13}, .text = "Version " PAIRVANE_VERSION},
        {.name = "lblBy", .kind = TControlKind::Label, .bounds = {53, 96, 119, 13}, .text = "By the Pairvane team"},
        {.name = "btnOK", .kind = TControlKind::Button, .bounds = {80, 120, 75, 25}, .text = "&OK",
         .onClick = Handler<&TfrmAbout::btnOKClick>()},
    };
    // OwnerFormCenter centres the form over the owner passed to its constructor.
    static const TFormDescription form{
        .name = "frmAbout",
        .caption = "About",
        .borderStyle = TBorderStyle::ToolWindow,
        .position = TPosition::OwnerFormCenter,
        .clientWidth = 233,
        .clientHeight = 153,
        .font = {"MS Sans Serif", -11},
        .controls = controls,
    };
    return form;
}
