#include "WindowsTestSupport.h"

#include <cstdio>
#include <cstdlib>

// Prints the system's text for the error code given, as the program's
// messages end, for a test outside Windows to expect.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string text = SystemMessage(static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
