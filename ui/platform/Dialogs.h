#pragma once

#include <QString>

#include <optional>

class QFileDialog;

// The information box: caption "Information", the text and one OK button,
// modal and centred on the screen.
void ShowMessage(const QString& text);

// The error box behind the default error display.
void ShowErrorBox(const QString& title, const QString& text);

// Shows a file dialog modally; the chosen path, or nothing when cancelled. The
// dialog opens on its last choice the next time.
std::optional<QString> Execute(QFileDialog& dialog);
