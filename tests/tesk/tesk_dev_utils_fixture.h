#pragma once
// The inspection package in the host's interpreter, for the tests of its
// commands: a call given as words with its status, result and report lines
// on standard output, and a project (a small design on a chosen part,
// with the compile's facade) opened on demand.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"
#include "tesk/tesk_commands_fixture.h"

namespace TESK_TEST {

struct CALL {
    int status = -1;
    std::string result;
    std::vector<std::string> lines;   // standard output, one entry per line
};

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Runs one call given as words, so no value is read as Tcl code.
inline CALL run(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> objv = words(texts);
    CALL c;
    ::testing::internal::CaptureStdout();
    c.status = Tcl_EvalObjv(HOST::ktcl_create_interpreter(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    const std::string out = ::testing::internal::GetCapturedStdout();
    release(objv);
    c.result = HOST::ktcl_result();
    c.lines = lines_of(out);
    return c;
}

// The commands of ::orvane::fitter_utilities, in slot order.
inline std::vector<const COMMAND*> inspection_commands()
{
    std::vector<const COMMAND*> out;
    for (const COMMAND& c : commands())
        if (std::string(c.package) == "fitter_utilities") out.push_back(&c);
    return out;
}

class INSPECTION_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tcl_Interp* interp = HOST::ktcl_create_interpreter();
        ASSERT_EQ(Fitter_utilities_Init(interp), TCL_OK) << HOST::ktcl_result();
        HOST::journal_clear();
    }
    void TearDown() override
    {
        HOST::fault_clear();
        m_project.reset();
        HOST::ktcl_delete_interpreter();
    }
    // Loads the small design on `part` and makes the part's device current.
    void open_project(DEV_PART_ENUM part)
    {
        m_project.reset(new HOST::FITCC_TEST_ENV(part, HOST::FITCC_TEST_ENV::small_design, {}, false));
    }
    HOST::FITCC_TEST_ENV& project() { return *m_project; }

    std::unique_ptr<HOST::FITCC_TEST_ENV> m_project;
};

} // namespace TESK_TEST
