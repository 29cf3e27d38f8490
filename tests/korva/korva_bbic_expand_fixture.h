#pragma once
// Small designs for the keep-set expansions: a preserved top with one box
// "p" whose contents a test builds, loaded as the current design on the
// smallest part of a family, with helpers to place atoms in LAB, MLAB and
// RAM sites and to read keep sets by name.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "dev/dev_test_device.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "dsym_dev_element_enum_sys.h"
#include "fitcc/fitcc_test_env.h"
#include "h/korva_bbic.h"
#include "yhd_design_sys.h"

namespace KORVA_BBIC_EXPAND_FIXTURE {

using HOST::NETLIST_BUILDER;
using T_ENV = HOST::FITCC_TEST_ENV;
using NAMES = std::set<std::string>;
// Builds the top (pins, the box) and the box's contents.
using BUILD = std::function<void(NETLIST_BUILDER& top, NETLIST_BUILDER& in)>;

// An 8x8 part of the family with pipeline-register sites: LAB, MLAB, LAB,
// RAM (two sites at each block's grid point), LAB, LAB; `ale_size` other
// than 6 gives a device whose logic modules are not six elements wide.
inline DEV_PART_ENUM expansion_part(int ale_size = 6)
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = ale_size == 6 ? "TEST_BBIC_EXPAND" : "TEST_BBIC_EXPAND_ALE" + std::to_string(ale_size);
    s.family = DEV_FAMILY_GORSEL;
    s.nx = s.ny = 8;
    s.columns = "LMLRLL";
    s.ram_sites = 2;
    if (ale_size != 6) s.device_ints = {{DEV_INT_ALE_SIZE, ale_size}};
    return HOST::dev_test_device(s);
}

// Box "p" with inputs i, c and output o, its contents from `build`.
inline std::unique_ptr<T_ENV> make_design(const BUILD& build, DEV_PART_ENUM part = expansion_part())
{
    auto design = [build](NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_BLACKBOX* p = b.box("p", {"i", "c"}, {"o"});
        b.connect(b.out(a), NETLIST_BUILDER::box_in(p, "i"));
        b.connect(b.out(clk), NETLIST_BUILDER::box_in(p, "c"));
        b.output("q", NETLIST_BUILDER::box_out(p, "o"));
        NETLIST_BUILDER in = b.child(p);
        build(b, in);
        p->get_child_netlist()->set_modifiable(false);
        b.netlist().set_modifiable(false);
    };
    return std::make_unique<T_ENV>(part, design, std::vector<HOST::DESIGN_ASSIGNMENT>{}, false,
                                   "bbic_expand");
}

inline YHD_DESIGN* the_design() { return YHD_ROOT::get()->get_design(""); }
inline YHD_PARTITION* partition(const std::string& name) { return the_design()->get_partition(name); }
inline CDB_ATOM_NETLIST* netlist(const std::string& name)
{
    return partition(name)->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
}
// An atom of the loaded design by its full name ("p|x").
inline CDB_ATOM_NODE* atom(const std::string& hpath)
{
    CDB_ATOM_NODE* a = T_ENV::atom(hpath);
    if (a == nullptr) ADD_FAILURE() << "no atom " << hpath;
    return a;
}

inline NAMES names_of(const KORVA_BBIC_KEEP_SET& keep)
{
    NAMES out;
    for (const CDB_ATOM_NODE* a : keep) out.insert(a->get_string_hpath());
    return out;
}

inline void keep_all(KORVA_BBIC_KEEP_SET& keep, const std::vector<std::string>& hpaths)
{
    for (const std::string& h : hpaths) keep.insert(atom(h));
}

inline const DYGR_PLACE_INFO* place_info()
{
    return DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
}

// The n-th top-level block of a kind and implementation, in GID order.
inline const DYGR_PLACE_BLOCK* block(DEV_ELEMENT_ENUM element, int n, int phys_impl = -1)
{
    for (uint32_t g : place_info()->get_gids_of_type(element)) {
        const DYGR_PLACE_BLOCK* b = place_info()->get_place_block(g);
        if (phys_impl >= 0 && static_cast<int>(b->get_phys_impl_enum()) != phys_impl) continue;
        if (n-- == 0) return b;
    }
    ADD_FAILURE() << "no such block";
    return nullptr;
}
inline const DYGR_PLACE_BLOCK* lab(int n) { return block(DEV_ELEMENT_LAB, n, DEV_PHYS_IMPL_ALE_FF); }
inline const DYGR_PLACE_BLOCK* mlab(int n) { return block(DEV_ELEMENT_LAB, n, DEV_PHYS_IMPL_LUTRAM); }

// Places an atom at the site of a block at a sub-location.
inline void place(const std::string& hpath, const DYGR_PLACE_BLOCK* b, int sub)
{
    const uint32_t gid = place_info()->get_gid(0, b->get_x(), b->get_y(), sub);
    const DYGR_PLACE_BLOCK* site = place_info()->get_place_block(gid);
    ASSERT_NE(site, nullptr);
    CDB_ATOM_MUTATOR::set_location(atom(hpath), static_cast<uint16_t>(site->get_element_enum()), gid);
}

} // namespace KORVA_BBIC_EXPAND_FIXTURE
