#include "WindowMain.h"

#include "StandardDescriptors.h"

// The window is a program of its own, which the program starts so that a
// conversion from a terminal never loads Qt: with the full path of the file
// chosen at start, if any.
int main(int argc, char** argv)
{
    ReserveStandardDescriptors();
    return RunWindow(argc > 1 ? argv[1] : "");
}
