#pragma once
// Test helpers shared by every test program: the internal-error handler
// that throws, and where the shared designs live.
#include <stdexcept>
#include <string>

namespace TEST {

// Thrown by the test handler of MSG_INTERNAL_ERROR::report.
struct INTERNAL_ERROR : std::runtime_error {
    INTERNAL_ERROR(std::string text, std::string tag, std::string file, int line)
        : std::runtime_error(text), text(std::move(text)), tag(std::move(tag)), file(std::move(file)), line(line) {}
    std::string text, tag, file;
    int line;
};

// Installs the throwing handler (the test main does this for every test).
void install_throwing_internal_error_handler();

// The folder of real synthesized designs (../shared/designs beside the
// clone, or the environment's ORVANE_DESIGNS_DIR), or "" when it is absent.
std::string designs_dir();
// The path of a design in that folder, or "" when absent.
std::string design_path(const std::string& file);
// Why a test that needs `file` of that folder skips; one text for every
// test when the folder is absent, so a run can count them together.
std::string designs_skip_reason(const std::string& file = "");

} // namespace TEST

// Skips the current test when the shared designs folder is absent.
#define SKIP_WITHOUT_DESIGNS()                                                                   \
    do {                                                                                         \
        if (TEST::designs_dir().empty()) GTEST_SKIP() << TEST::designs_skip_reason();            \
    } while (0)
