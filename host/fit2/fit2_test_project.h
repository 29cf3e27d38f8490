#pragma once
// A project for the stage commands on a small design and part, for tests:
//
//   HOST::FIT2_TEST_PROJECT p;                 // design file, small part
//   ktcl_tcl_eval(interp, "create_fitter_netlist -stage plan", false);
//
// The design (FITCC_TEST_ENV::small_design unless another is built) is
// written in the host's format into a fresh folder with its assignments,
// the output folder is <folder>/out, the host's interpreter is made, and
// the design file is opened as the project on the smallest part of the
// family. Everything is taken down again when the helper goes.
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "dev_device.h"
#include "fit2/fit2_host.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/gen_host.h"
#include "ktcl/ktcl_host.h"
#include "msg_internal_error.h"
#include "yhd/yhd_host.h"

namespace HOST {

class FIT2_TEST_PROJECT {
public:
    // `part`, when given, replaces the family's smallest part.
    explicit FIT2_TEST_PROJECT(const FITCC_TEST_ENV::BUILD& build = FITCC_TEST_ENV::small_design,
                               std::vector<DESIGN_ASSIGNMENT> assignments = {},
                               DEV_FAMILY_ENUM family = DEV_FAMILY_GORSEL, const std::string& name = "stages",
                               DEV_PART_ENUM part = DEV_PART_GENERIC)
        : m_part(part != DEV_PART_GENERIC ? part : FITCC_TEST_ENV::small_part(family))
    {
        static std::atomic<int> s_count{0};
        m_folder = (std::filesystem::temp_directory_path() /
                    ("orvane_fit2_" + std::to_string(::getpid()) + "_" + std::to_string(s_count++)))
                       .string();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        NETLIST_BUILDER b;
        build(b);
        DESIGN_DATA d;
        d.name = name;
        d.names = b.release_names();
        d.netlist = b.release();
        d.assignments = std::move(assignments);
        m_design = m_folder + "/" + name + ".json";
        std::string error;
        if (!write_design_file(m_design, d, error)) fail(error.c_str());
        gen_set_project_output_directory(m_folder + "/out");
        ktcl_create_interpreter();
        if (!fit2_open_project(m_design, m_part, error)) fail(error.c_str());
    }
    ~FIT2_TEST_PROJECT()
    {
        ktcl_delete_interpreter();
        fit2_close_project();
        yhd_reset();
        clear_current_design();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    FIT2_TEST_PROJECT(const FIT2_TEST_PROJECT&) = delete;
    FIT2_TEST_PROJECT& operator=(const FIT2_TEST_PROJECT&) = delete;

    const std::string& folder() const { return m_folder; }
    const std::string& design() const { return m_design; }
    std::string out() const { return m_folder + "/out"; }
    DEV_PART_ENUM part() const { return m_part; }

private:
    [[noreturn]] static void fail(const char* text)
    {
        INTERNAL_FAIL(text, "HOST");
    }

    DEV_PART_ENUM m_part;
    std::string m_folder;
    std::string m_design;
};

} // namespace HOST
