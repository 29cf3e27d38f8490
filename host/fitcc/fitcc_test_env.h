#pragma once
// A fitter environment on a small design and part, for tests, in a few
// lines:
//
//   HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL));
//   FITCC_ENV* env = t.env();            // published as FITCC_ENV::s_env
//
//   HOST::FITCC_TEST_ENV u(part, [](HOST::NETLIST_BUILDER& b) { b.lut("l"); },
//                          {{"l", "NODE_LOCATION", "LAB_X1_Y1_N0"}});
//
// The design is written in the host's format and loaded as the current
// design (with its assignments), the part's device becomes the current
// device, and the compiler facade and environment are made on them. Pass
// `make_env` false to get the design, device and facade only (for code
// that creates its own environment). Everything is taken down again, in
// reverse, when the helper goes.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "msg_internal_error.h"
#include "yhd/yhd_host.h"

namespace HOST {

class FITCC_TEST_ENV {
public:
    using BUILD = std::function<void(NETLIST_BUILDER&)>;

    // Pins a and clk, a LUT "l" on a, a register "r" on l clocked by clk,
    // and an output pin "q" on r.
    static void small_design(NETLIST_BUILDER& b)
    {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
        CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(clk));
        b.output("q", b.out(r));
    }

    // The smallest part of a family.
    static DEV_PART_ENUM small_part(DEV_FAMILY_ENUM family)
    {
        const std::vector<DEV_PART_ENUM> parts = DEV_PART_MANAGER::get_parts_of(family);
        if (parts.empty()) fail("the family has parts");
        return parts.front();
    }

    // `blackboxed` names preserved partitions that arrive black-boxed.
    explicit FITCC_TEST_ENV(DEV_PART_ENUM part, const BUILD& build = small_design,
                            std::vector<DESIGN_ASSIGNMENT> assignments = {}, bool make_env = true,
                            const std::string& name = "fitcc_test", std::vector<std::string> blackboxed = {},
                            std::vector<DESIGN_REGION> regions = {})
    {
        make_folder();
        NETLIST_BUILDER b;
        build(b);
        DESIGN_DATA d;
        d.name = name;
        d.names = b.release_names();
        d.netlist = b.release();
        d.assignments = std::move(assignments);
        d.blackboxed_partitions = std::move(blackboxed);
        d.regions = std::move(regions);
        const std::string path = m_folder + "/" + name + ".json";
        std::string error;
        if (!write_design_file(path, d, error) || !load_design(path, error)) fail(error.c_str());
        finish(part, make_env);
    }

    // A design file as it is (the shared designs, say).
    struct FROM_FILE {
        std::string path;
    };
    FITCC_TEST_ENV(DEV_PART_ENUM part, const FROM_FILE& file, bool make_env = true)
    {
        make_folder();
        std::string error;
        if (!load_design(file.path, error)) fail(error.c_str());
        finish(part, make_env);
    }

    ~FITCC_TEST_ENV()
    {
        delete_env();
        m_cmp.reset();
        yhd_reset();
        clear_current_design();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    FITCC_TEST_ENV(const FITCC_TEST_ENV&) = delete;
    FITCC_TEST_ENV& operator=(const FITCC_TEST_ENV&) = delete;

    FITCC_ENV* env() const { return m_env; }
    CMP_FACADE* cmp() const { return m_cmp.get(); }
    const std::string& folder() const { return m_folder; }
    // Deletes the environment now (when the helper made it).
    void delete_env()
    {
        delete m_env;
        m_env = nullptr;
    }
    // The loaded design's atom whose full name is `hpath`, or null.
    static CDB_ATOM_NODE* atom(const std::string& hpath)
    {
        DESIGN_DATA* d = current_design();
        if (!d || !d->netlist) return nullptr;
        for (CDB_ATOM_NODE* a : d->netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
            if (a->get_string_hpath() == hpath) return a;
        return nullptr;
    }

private:
    void make_folder()
    {
        static std::atomic<int> s_count{0};
        m_folder = (std::filesystem::temp_directory_path() /
                    ("orvane_fitcc_" + std::to_string(::getpid()) + "_" + std::to_string(s_count++)))
                       .string();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void finish(DEV_PART_ENUM part, bool make_env)
    {
        gen_set_project_output_directory(m_folder + "/out");
        if (!DMGR_UTILITY::create_device(part)) fail("DMGR_UTILITY::create_device(part)");
        m_cmp.reset(new CMP_FACADE(part));
        if (make_env) m_env = new FITCC_ENV(m_cmp.get(), 0, fsac_device_factory_fn);
    }
    [[noreturn]] static void fail(const char* text)
    {
        INTERNAL_FAIL(text, "HOST");
    }

    std::string m_folder;
    std::unique_ptr<CMP_FACADE> m_cmp;
    FITCC_ENV* m_env = nullptr;
};

} // namespace HOST
