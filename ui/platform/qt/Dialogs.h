#pragma once

#include <QString>

#include <optional>

class QFileDialog;

// The information box: caption "Information", the text and one OK button,
// modal and centred on the screen.
void ShowMessage(const QString& text);

// Shows a file dialog modally, opened on the name it gave last, with the
// default pointer; the chosen path, or nothing when cancelled. A choice makes
// its folder the current one, where a bare name typed afterwards goes.
std::optional<QString> ChooseFile(QFileDialog& dialog);
