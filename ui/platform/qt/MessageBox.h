#pragma once

#include <QMessageBox>

// Room in a title bar beside the title's text. Where Qt draws the bar itself
// (a Wayland compositor that leaves decorations to its clients, as Weston
// does), the title is centred over the whole bar and cut where its buttons
// begin, three of 18 pixels with 5 between, some 80 pixels from the right:
// a centred title clears them with as much room on its left.
inline constexpr int MessageBoxTitleBarExtra = 2 * 80;

// A modal message box with one OK button that is both the default and the
// cancel button, its text shown as plain text (a file name is never markup),
// at least as wide as its title needs, and centred on the screen rather than
// over the active window. It belongs to its owner, when there is one, as a
// dialog of that window: kept above it and given to it by the window manager
// or compositor, which on Wayland knows no other link between the two.
void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon, QWidget* owner);
