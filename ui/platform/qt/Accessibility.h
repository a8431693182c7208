#pragma once

// What a screen reader hears of the forms' windows beyond Qt's own: a form
// shown modally is heard as modal while it is, and a field that takes no
// typing as read-only, not as editable. Installed once, with the application.
void InstallFormAccessibility();
