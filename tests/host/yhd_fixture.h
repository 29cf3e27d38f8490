#pragma once
// A small loaded design for the design-database tests: pins, a register
// and two nested partitions (box "sub" holding box "deep"), written in the
// host's format and loaded as the current design.
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "gen/gen_host.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

namespace YHD_TEST {

inline std::string fresh_folder(const std::string& leaf)
{
    std::string f = ::testing::TempDir() + "yhd_" + leaf;
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f);
    return f;
}

// Loads the fixture design; `sub_preserved` makes the "sub" netlist
// unmodifiable, as a partition preserved from an earlier fit arrives, and
// `blackboxed` names partitions the file marks black-boxed; `extra` adds
// to the design before it is written.
inline void load_fixture(const std::string& folder, bool sub_preserved = false,
                         std::vector<std::string> blackboxed = {},
                         const std::function<void(HOST::DESIGN_DATA&)>& extra = {})
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(clk));
    CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {"o"});
    b.connect(b.out(r), HOST::NETLIST_BUILDER::box_in(sub, "i"));
    b.output("q", HOST::NETLIST_BUILDER::box_out(sub, "o"));
    HOST::NETLIST_BUILDER in = b.child(sub);
    CDB_ATOM_LCELL_COMB* x = in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")});
    CDB_ATOM_LCELL_COMB* y = in.lut("y", CDB_LUTMASK::buffer(), {in.out(x)});
    CDB_ATOM_BLACKBOX* deep = in.box("deep", {"i"}, {"o"});
    in.connect(in.out(y), HOST::NETLIST_BUILDER::box_in(deep, "i"));
    in.connect(HOST::NETLIST_BUILDER::box_out(deep, "o"), in.box_output("o"));
    HOST::NETLIST_BUILDER dn = in.child(deep);
    CDB_ATOM_LCELL_COMB* z = dn.lut("z", CDB_LUTMASK::buffer(), {dn.box_input("i")});
    dn.connect(dn.out(z), dn.box_output("o"));
    if (sub_preserved) sub->get_child_netlist()->set_modifiable(false);

    HOST::DESIGN_DATA d;
    d.name = "fixture";
    d.names = b.release_names();
    d.netlist = b.release();
    d.blackboxed_partitions = std::move(blackboxed);
    if (extra) extra(d);
    std::string path = folder + "/fixture.json", error;
    ASSERT_TRUE(HOST::write_design_file(path, d, error)) << error;
    ASSERT_TRUE(HOST::load_design(path, error)) << error;
    HOST::gen_set_project_output_directory(folder + "/out");
}

// The atom of a netlist (this level only) with that leaf name, or null.
inline CDB_ATOM_NODE* atom_named(CDB_ATOM_NETLIST* n, const std::string& leaf)
{
    for (CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::LOCAL))
        if (a->get_instance_name() && a->get_instance_name()->get_leaf_name() == leaf) return a;
    return nullptr;
}

inline std::string design_text()
{
    return HOST::design_to_json(*HOST::current_design()).dump();
}

} // namespace YHD_TEST
