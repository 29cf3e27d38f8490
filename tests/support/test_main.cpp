// Test main: internal errors throw TEST::INTERNAL_ERROR so fatal paths can
// be asserted with EXPECT_THROW.
#include <gtest/gtest.h>
#include "support/test_support.h"

int main(int argc, char** argv)
{
    TEST::install_throwing_internal_error_handler();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
