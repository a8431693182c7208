#pragma once

#include <QMessageBox>

// Room in a title bar beside the title's text: the icon, the close box and the frame's margins.
inline constexpr int MessageBoxTitleBarExtra = 96;

// A modal message box with one OK button that is both the default and the
// cancel button, its text shown as plain text (a file name is never markup),
// at least as wide as its title needs, and centred on the screen rather than
// over the active window. It belongs to its owner, when there is one, as a
// dialog of that window: kept above it and given to it by the window manager
// or compositor, which on Wayland knows no other link between the two.
void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon, QWidget* owner);
