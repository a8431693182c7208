#pragma once

#include <QPoint>

class QWidget;

// Moves a top-level window, at its size, so that its frame's centre is there.
void CentreOn(QWidget& window, QPoint centre);

// Centred on the available area of the screen the window is on, when it is on one.
void CentreOnScreen(QWidget& window);
