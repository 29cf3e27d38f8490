// Writing a file aside and putting it in place: the new text replaces the
// old file whole, and a failure at any step leaves the old file byte for
// byte and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string fresh_folder(const std::string& leaf)
{
    const std::string f = ::testing::TempDir() + "write_aside_" + leaf;
    fs::remove_all(f);
    fs::create_directories(f);
    return f;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Text with a zero byte and no line structure, long enough to be written
// in more than one piece.
std::string sample_text(char seed)
{
    std::string t(100000, seed);
    for (std::size_t i = 0; i < t.size(); i += 7) t[i] = static_cast<char>(i % 251);
    return t;
}

TEST(WriteAside, WritesANewFileAndReplacesAnOldOneWhole)
{
    const std::string folder = fresh_folder("replace");
    const std::string path = folder + "/design.json";
    std::string error;
    ASSERT_TRUE(HOST::write_file_aside(path, sample_text('a'), error)) << error;
    EXPECT_EQ(read_bytes(path), sample_text('a'));
    // A shorter text leaves nothing of the longer one.
    ASSERT_TRUE(HOST::write_file_aside(path, "short\n", error)) << error;
    EXPECT_EQ(read_bytes(path), "short\n");
    ASSERT_TRUE(HOST::write_file_aside(path, "", error)) << error;
    EXPECT_EQ(read_bytes(path), "");
    EXPECT_EQ(names_in(folder), std::set<std::string>{"design.json"});
}

// Tests may run as root, so the folder is made impossible by a regular
// file where its parent should be, not by permissions.
TEST(WriteAside, AFolderThatCannotExistFailsAndCreatesNothing)
{
    const std::string folder = fresh_folder("no_folder");
    {
        std::ofstream blocker(folder + "/plain", std::ios::binary);
        blocker << "a file, not a folder";
    }
    const std::string path = folder + "/plain/sub/report.rpt";
    std::string error;
    EXPECT_FALSE(HOST::write_file_aside(path, "text", error));
    EXPECT_EQ(error.rfind(path + ": cannot be written: ", 0), 0u) << error;
    EXPECT_EQ(names_in(folder), std::set<std::string>{"plain"});
    EXPECT_EQ(read_bytes(folder + "/plain"), "a file, not a folder");
}

TEST(WriteAside, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    struct CASE {
        const char* fault;
        const char* error;
    };
    const CASE cases[] = {
        {"write_file_aside:open", ": cannot be written: fault injected"},
        {"write_file_aside:write", ": writing failed: fault injected"},
        {"write_file_aside:rename", ": cannot be replaced: fault injected"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string folder = fresh_folder(std::string(c.fault).substr(std::string(c.fault).find(':') + 1));
        const std::string path = folder + "/netlist.tdbx";
        std::string error;
        ASSERT_TRUE(HOST::write_file_aside(path, sample_text('o'), error)) << error;
        HOST::fault_inject(c.fault);
        EXPECT_FALSE(HOST::write_file_aside(path, sample_text('n'), error));
        HOST::fault_clear();
        EXPECT_EQ(error, path + c.error);
        EXPECT_TRUE(read_bytes(path) == sample_text('o')) << "the earlier file changed";
        EXPECT_EQ(names_in(folder), std::set<std::string>{"netlist.tdbx"});
        // The same call goes through once the fault is gone.
        ASSERT_TRUE(HOST::write_file_aside(path, sample_text('n'), error)) << error;
        EXPECT_TRUE(read_bytes(path) == sample_text('n'));
    }
}

} // namespace
