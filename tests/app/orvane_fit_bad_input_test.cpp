// orvane_fit on bad and doubtful input, as a new user or a hostile tester
// would give it: the folder tests/app/bad_designs holds small design files
// and cases.txt says, for each, the exit status and the words its output
// must contain. Designs too deep to keep as files are made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"

namespace {

const std::string k_folder = std::string(ORVANE_SOURCE_DIR) + "/tests/app/bad_designs";

// One line of cases.txt: "x.json | | 2 | one; two" gives file x.json, empty args, status 2 and the
// words "one" and "two".
struct BAD_CASE {
    std::string file, args;
    int status = 0;
    std::vector<std::string> words;
    std::string line; // as written, for the test's name and trace
};

// Strips spaces and tabs only. For " a b " the first kept character is at 1 and the last at 3, so
// 3 - 1 + 1 = 3 characters remain.
std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Empty parts between separators are kept, so fields hold their positions. Nothing follows a final
// separator, though: "a|b|" gives two parts, while "a|b| " gives three, the last one empty.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(trim(part));
    return out;
}

// gtest calls this while it registers the tests, outside any running test, so a bad line can't be
// reported here and travels on as a case of its own.
std::vector<BAD_CASE> read_cases()
{
    std::vector<BAD_CASE> cases;
    std::ifstream in(k_folder + "/cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        const std::vector<std::string> f = split(line, '|');
        BAD_CASE c;
        c.line = line;
        if (f.size() == 4) {
            c.file = f[0];
            c.args = f[1];
            c.status = std::stoi(f[2]);
            // Since '|' and ';' separate, no expected word can contain either. Empty words are
            // dropped because they would be found in any output and check nothing.
            for (const std::string& w : split(f[3], ';'))
                if (!w.empty()) c.words.push_back(w);
        } else {
            c.file = "(malformed line) " + line;
            // Marks the line as malformed; the test body looks for this value before it uses the
            // file.
            c.status = -100;
        }
        cases.push_back(c);
    }
    return cases;
}

// Clears what an earlier run left but does not create the folder. Call it before the run, or old
// files would count as written by a refused design.
std::string out_dir(const std::string& tag)
{
    const std::string dir = ::testing::TempDir() + "orvane_bad_" + tag;
    std::filesystem::remove_all(dir);
    return dir;
}

// What every run must show: the status, each word, and for a refusal
// that nothing ran and nothing was written.
void expect_outcome(const TEST::RUN& r, int status, const std::vector<std::string>& words, const std::string& out)
{
    EXPECT_EQ(r.status, status) << r.out;
    for (const std::string& w : words) EXPECT_NE(r.out.find(w), std::string::npos) << "missing: " << w << "\n" << r.out;
    EXPECT_EQ(r.out.find("Internal Error"), std::string::npos) << r.out;
    // Status 2 is a refusal: the output may not show even one stage starting.
    if (status == 2) {
        EXPECT_EQ(r.out.find("Stage:"), std::string::npos) << r.out;
        // An existing but empty folder passes. The exists() test comes first because is_empty()
        // throws on a missing path.
        EXPECT_FALSE(std::filesystem::exists(out) && !std::filesystem::is_empty(out)) << "a refused design writes nothing";
    }
    if (status == 0) {
        EXPECT_NE(r.out.find("Fit succeeded"), std::string::npos) << r.out;
    }
}

class BadDesign : public ::testing::TestWithParam<BAD_CASE> {};

TEST_P(BadDesign, EndsWithItsStatusAndClearWords)
{
    const BAD_CASE& c = GetParam();
    SCOPED_TRACE(c.line);
    // Has to come before the file check, which would also stop a malformed line but with a
    // misleading message.
    ASSERT_NE(c.status, -100) << "cases.txt: a line is not 'file | arguments | status | words'";
    // Without this, a misspelt name would run as a missing file, which the program also refuses
    // with status 2.
    ASSERT_TRUE(std::filesystem::exists(k_folder + "/" + c.file)) << c.file;
    // Cases with the same file stem share this folder within a run of the tests; out_dir empties
    // it before each one.
    const std::string out = out_dir(std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                    std::filesystem::path(c.file).stem().string());
    // Run from the folder, so the messages name the file as the user gave it.
    const TEST::RUN r = TEST::run_fit_in(k_folder, c.file + " " + c.args + " --out " + out);
    expect_outcome(r, c.status, c.words, out);
}

INSTANTIATE_TEST_SUITE_P(Files, BadDesign, ::testing::ValuesIn(read_cases()),
                         [](const ::testing::TestParamInfo<BAD_CASE>& i) {
                             // The index keeps names unique when several cases use one file, as
                             // gtest requires.
                             std::string n = std::to_string(i.index) + "_" + std::filesystem::path(i.param.file).stem().string();
                             // gtest test names take letters, digits and underscores, so case 3 on
                             // "bad-tag.json" becomes "3_bad_tag".
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Files nested far deeper than any design: a clear line, never a stack
// overflow, and an excerpt of the bad value, never all of it.
TEST(BadDesignDeep, NestingBeyondTheBoundIsRefusedWithOneShortLine)
{
    // Repeats the opening and closing text around the inner one: nested("[", "1", "]", 3) gives
    // "[[[1]]]".
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
        std::string s;
        s.reserve((open.size() + close.size()) * depth + inner.size());
        for (int k = 0; k < depth; ++k) s += open;
        s += inner;
        for (int k = 0; k < depth; ++k) s += close;
        return s;
    };
    // Leaves four objects open (the file, modules, top and cells), which each text built on it
    // must close after the cell's own.
    const std::string cell_head = R"({"modules": {"top": {"ports": {"a": {"direction": "input", "bits": [2]}}, "cells": {"l": )";
    struct CASE {
        const char* what;
        std::string text;
        std::vector<std::string> words;
    };
    // A black box adds three nesting levels: the netlist object, its atoms array and the atom. So
    // 300 boxes make about 900 levels, under 4096, and reach the separate limit of 256 boxes,
    // while 20000 make about 60000 and hit the nesting bound first.
    const CASE cases[] = {
        {"a format tag 100000 deep", "{\"format\": " + nested("[", "1", "]", 100000) + "}", {"nesting deeper than 4096 levels"}},
        {"a cell's bit 100000 deep",
         cell_head + R"({"type": "$lut", "parameters": {"LUT": "10", "WIDTH": 1}, "connections": {"A": [)" +
             nested("[", "2", "]", 100000) + R"(], "Y": [3]}}}}}})",
         {"nesting deeper than 4096 levels"}},
        {"an unknown parameter 100000 deep",
         cell_head + R"({"type": "$lut", "parameters": {"LUT": "10", "WIDTH": 1, "X": )" + nested("{\"a\": ", "1", "}", 100000) +
             R"(}, "connections": {"A": [2], "Y": [3]}}}}}})",
         {"nesting deeper than 4096 levels"}},
        {"a routing tree 50000 deep",
         R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": []}, "routing": {"tepi": [], "trees": [)" +
             nested("[[\"v\"], [", "", "]]", 50000) + "]}}",
         {"nesting deeper than 4096 levels"}},
        {"black boxes 20000 deep",
         R"({"format": "orvane-design", "version": 1, "netlist": )" +
             nested(R"({"atoms": [{"id": 1, "kind": "blackbox", "child": )", R"({"atoms": []})", "}]}", 20000) + "}",
         {"nesting deeper than 4096 levels"}},
        {"black boxes 300 deep (within the nesting bound)",
         R"({"format": "orvane-design", "version": 1, "netlist": )" +
             nested(R"({"atoms": [{"id": 1, "kind": "blackbox", "child": )", R"({"atoms": []})", "}]}", 300) + "}",
         {"black boxes nested deeper than 256 levels"}},
        {"a format tag of 100000 characters", "{\"format\": \"" + std::string(100000, 'x') + "\"}",
         {"unknown format \"xxxxxxxx", "...", "(expected \"orvane-design\")"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = TEST::temp_file("orvane_deep.json", c.text);
        const std::string out = out_dir("deep");
        const TEST::RUN r = TEST::run_fit(file + " --out " + out);
        expect_outcome(r, 2, c.words, out);
        // Bounds the whole output, so echoing the 100000-character tag in full would fail even
        // with all the expected words present.
        EXPECT_LT(r.out.size(), 400u) << "one short line";
    }
}

TEST(BadDesignPath, AFolderOrAMissingFileSaysWhich)
{
    // One cleared folder serves both runs, since a refused run must leave it missing or empty.
    const std::string out = out_dir("path");
    expect_outcome(TEST::run_fit(k_folder + " --out " + out), 2, {"bad_designs: is a folder, not a design file"}, out);
    expect_outcome(TEST::run_fit(k_folder + "/no_such.json --out " + out), 2, {"no_such.json: no such file"}, out);
}

} // namespace
