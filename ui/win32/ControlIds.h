#pragma once

// The identifiers of the forms' controls and menu items, by which the window
// finds them and a test drives them. None is IDOK or IDCANCEL, which Enter and
// Esc send in a form.
enum TMainControlId : int {
    edtSourceId = 101,
    edtDestId,
    sbSourceId,
    sbDestId,
    btnGoId,
    lblSourceId,
    lblDestId,
    mnuExitId = 201,
    mnuAboutId,
};

enum TAboutControlId : int {
    lblTitleId = 301,
    lblDescId,
    lblVersionId,
    lblById,
    btnOKId,
};
