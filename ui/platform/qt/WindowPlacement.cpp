/*
 * Centres top-level windows, at their current size, by moving their frame rectangle onto a point
 * or onto a screen's available area.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

void CentreOn(QWidget& window, QPoint centre)
{
    QRect frame = window.frameGeometry();
    frame.moveCenter(centre);
    window.move(frame.topLeft());
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen())
        CentreOn(window, screen->availableGeometry().center());
}
