/*
 * Lays out the main form as static data: labels, path fields, browse buttons and Go, a File and
 * Help menu, the two file dialogs, and drop handlers. Events are tied to TfrmMain members through
 * Handler.
 */
#include "ufrmMain.h"

#include "Texts.h"

// Statics live past the call, so the reference returned by Description stays valid.
const TFormDescription& TfrmMain::Description()
{
    // In the order Tab goes through them.
    static const TControlDescription controls[] = {
        {.name = "lblSource", .kind = TControlKind::Label, .bounds = {8, 8, 40, 13}, .text = "Source :",
         .focusControl = "edtSource"},
        {.name = "lblDest", .kind = TControlKind::Label, .bounds = {8, 32, 59, 13}, .text = "Destination :",
         .focusControl = "edtDest"},
        {.name = "edtSource", .kind = TControlKind::Edit, .bounds = {80, 8, 497, 21}},
        {.name = "edtDest", .kind = TControlKind::Edit, .bounds = {80, 32, 497, 21},
         .onDropFile = Handler<&TfrmMain::edtDestDropFile>()},
        {.name = "sbSource", .kind = TControlKind::SpeedButton, .bounds = {576, 8, 23, 22}, .text = "...",
         .hint = "Choose the source file", .onClick = Handler<&TfrmMain::sbSourceClick>()},
        {.name = "sbDest", .kind = TControlKind::SpeedButton, .bounds = {576, 32, 23, 22}, .text = "...",
         .hint = "Choose the destination file", .onClick = Handler<&TfrmMain::sbDestClick>()},
        {.name = "btnGo", .kind = TControlKind::Button, .bounds = {524, 64, 75, 25}, .text = "Go",
         .onClick = Handler<&TfrmMain::btnGoClick>()},
    };
    // An entry with no parent is on the bar; a parent names an entry listed earlier.
    static const TMenuItemDescription menu[] = {
        {.name = "mnuFile", .caption = "&File"},
        {.name = "mnuExit", .caption = "&Exit", .parent = "mnuFile", .onClick = Handler<&TfrmMain::mnuExitClick>()},
        {.name = "mnuHelp", .caption = "&Help"},
        {.name = "mnuAbout", .caption = "&About...", .parent = "mnuHelp", .onClick = Handler<&TfrmMain::mnuAboutClick>()},
    };
    // The titles come from the same shared texts the Win32 build uses.
    static const TFileDialogDescription dialogs[] = {
        {.name = "dlgSource", .kind = TFileDialogKind::Open, .title = SourceDialogTitle, .filter = "All Files|*.*"},
        {.name = "dlgDest", .kind = TFileDialogKind::Save, .title = DestDialogTitle, .filter = "*.*"},
    };
    // The client width and height are for the inside of the window; the frame and menu bar add to
    // them. A drop on edtDest goes to its own handler; a drop anywhere else reaches FormDropFile.
    static const TFormDescription form{
        .name = "frmMain",
        .caption = "Pairvane",
        .borderStyle = TBorderStyle::Single,
        .position = TPosition::ScreenCenter,
        .clientWidth = 609,
        .clientHeight = 98,
        .font = {"MS Sans Serif", -11},
        .controls = controls,
        .menu = menu,
        .dialogs = dialogs,
        .onDropFile = Handler<&TfrmMain::FormDropFile>(),
    };
    return form;
}
