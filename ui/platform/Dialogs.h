#pragma once

#include <string>

// The information box: caption "Information", the text and one OK button,
// which Enter and Esc press; modal, centred on the screen, owned by the main
// form; not shown while a request to end stands.
void ShowMessage(const std::string& text);

inline constexpr char MessageCaption[] = "Information";
