// Test entry: every test program runs with its own temporary home and configuration folder,
// so nothing a test writes reaches the real user's settings or preset store.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    vn::test::useTemporaryHome();
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
