// The floor as a process of its own, started like the program: what the
// whole-file design costs from start to exit, with no start-up of its own
// beyond the C++ runtime.
#include "Floor.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor_process SOURCE DESTINATION\n");
        return 2;
    }
    Floor(argv[1], argv[2]);
}
