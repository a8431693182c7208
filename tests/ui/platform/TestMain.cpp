#include "Application.h"

#include <gtest/gtest.h>

// The window tests share one application object, as the program has.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listed by the build with no display to open.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const TApplication application;
    return RUN_ALL_TESTS();
}
