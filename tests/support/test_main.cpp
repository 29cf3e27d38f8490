// Test main: internal errors throw TEST::INTERNAL_ERROR so fatal paths can
// be asserted with EXPECT_THROW. Each test process gets a temporary folder
// of its own (testing::TempDir() reads TEST_TMPDIR), so test programs of
// several build trees running at once never share a file.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "support/test_support.h"

int main(int argc, char** argv)
{
    TEST::install_throwing_internal_error_handler();
    ::testing::InitGoogleTest(&argc, argv);
    std::string own_dir;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvane-test-XXXXXX";
    if (char* made = mkdtemp(pattern.data())) {
        own_dir = made;
        setenv("TEST_TMPDIR", own_dir.c_str(), 1);
    }
    const int status = RUN_ALL_TESTS();
    if (!own_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(own_dir, ignored);
    }
    return status;
}
