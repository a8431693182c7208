#pragma once

#include <QMessageBox>

// The platform's message box: one OK button that is both the default and the
// cancel button, its text shown as plain text (a file name is never markup),
// at least as wide as its title needs, and centred on the screen rather than
// over the active window. It belongs to its owner, when there is one, as a
// dialog of that window: kept above it and given to it by the window manager
// or compositor, which on Wayland knows no other link between the two.
// Room in a title bar beside the title's text: the icon, the close box and the frame's margins.
inline constexpr int MessageBoxTitleBarExtra = 96;

class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
};
