/*
 * Gives the C library's message text for an error number.
 */
#include "SystemText.h"

#include <cstring>

std::string SystemText(int errorNumber)
{
    return std::strerror(errorNumber);
}
