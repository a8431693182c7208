#pragma once

class QWidget;

// Sizes in the forms are those of a 13-pixel text height. Where the form's font
// measures otherwise, every control's place and size, the client area and each
// label font of its own are scaled by the ratio, and the client area's own size with them.
constexpr int DesignTextHeight = 13;
void ScaleToTextHeight(QWidget& clientArea);

// Labels take the size of their text where it is shown; a wrapping label keeps its width.
void FitLabelsToText(QWidget& clientArea);

// Both for a window about to be shown, frame included.
void CenterOnScreen(QWidget& window);
void CenterOver(QWidget& window, const QWidget& owner);
