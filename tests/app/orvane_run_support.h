#pragma once
// Runs orvane_fit as a user does, capturing what it prints.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace TEST {

struct RUN {
    int status = -1;
    std::string out; // standard output and standard error together
};

// Runs orvane_fit with `args` in the folder `dir` (empty: the current one).
inline RUN run_fit_in(const std::string& dir, const std::string& args)
{
    std::string cmd = (dir.empty() ? std::string() : "cd '" + dir + "' && ") + std::string(ORVANE_BIN_DIR) +
                      "/orvane_fit " + args + " 2>&1";
    RUN r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline RUN run_fit(const std::string& args) { return run_fit_in("", args); }

inline std::string temp_file(const std::string& name, const std::string& text)
{
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

} // namespace TEST
