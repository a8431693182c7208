#include "Application.h"

#include <gtest/gtest.h>

// The window tests share one application object, as the program has.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const TApplication application;
    return RUN_ALL_TESTS();
}
