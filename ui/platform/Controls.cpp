#include "Controls.h"

#include <stdexcept>

void TEdit::CheckShown(const std::string& text, const std::string& shown)
{
    // A name that is not UTF-8 would come back from the field as another file's.
    if (shown != text)
        throw std::runtime_error("The window cannot show the name \"" + shown
                                 + "\": it is not valid UTF-8. Convert the file from a terminal with pairvane --convert.");
}
