#pragma once
// Fixtures of the DSP merge tests: multiply blocks on their own pins, a
// fitter environment on the small part of a family with the family's merge
// utility, and the checks a merge is judged by (who drives what, and the
// simulated function).
//
//   MAC_MERGE_TEST::MERGE_TEST t;               // in a TEST_F of a fixture deriving from it
//   make(DEV_FAMILY_GORSEL, [](HOST::NETLIST_BUILDER& b) {
//       CDB_ATOM_NODE* m0 = MAC_MERGE_TEST::plain_mac(b, "m0");
//       ...
//   });
//   std::vector<CDB_ATOM_NODE*> pair = {atom("m0"), atom("m1")};
//   EXPECT_TRUE(util()->mac_atoms_are_compatible(&pair, nullptr));
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "cdb/cdb_mac_model.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"
#include "cut_mac_unified_util.h"
#include "dev/dev_test_device.h"
#include "fitcc/fitcc_test_env.h"
#include "h/korva_mac_merge_util_kd.h"
#include "h/korva_mac_merge_util_kf.h"
#include "h/korva_mac_merge_util_km.h"
#include "korva_test_support.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "sim/sim.h"

namespace MAC_MERGE_TEST {

using HOST::NETLIST_BUILDER;

inline const char* family_name(DEV_FAMILY_ENUM f)
{
    switch (f) {
    case DEV_FAMILY_VINTREL: return "KF (15)";
    case DEV_FAMILY_VINTREL_II: return "KF (50)";
    case DEV_FAMILY_GORSEL: return "KD (48)";
    case DEV_FAMILY_SELVANECREST: return "KM (28)";
    default: return "?";
    }
}

// One part of each family class: 15 for KF, 48 for KD, 28 for KM.
inline const std::vector<DEV_FAMILY_ENUM>& one_family_each()
{
    static const std::vector<DEV_FAMILY_ENUM> s = {DEV_FAMILY_VINTREL, DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST};
    return s;
}

// The family's merge utility, as the merge operations choose it.
inline std::unique_ptr<KORVA_YDSP_MERGE_UTIL_INTERFACE> family_util(DEV_FAMILY_ENUM family, FITCC_ENV* env)
{
    switch (family) {
    case DEV_FAMILY_SELVANECREST: return std::make_unique<KORVA_YDSP_MERGE_UTIL_KM>(env);
    case DEV_FAMILY_GORSEL: return std::make_unique<KORVA_YDSP_MERGE_UTIL_KD>(env);
    default: return std::make_unique<KORVA_YDSP_MERGE_UTIL_KF>(env);
    }
}

// The buffer of input pin `pin`, made on first use.
inline CDB_ATOM_OTERM* pin(NETLIST_BUILDER& b, const std::string& name)
{
    CDB_ATOM_NODE* buf = HOST::cdb_find_atom_by_name(b.netlist(), name + "~ibuf");
    return b.out(buf ? buf : b.input(name));
}

// Terms 0..count-1 of a port driven by pins "<bus>[k]".
inline void drive(NETLIST_BUILDER& b, CDB_ATOM_NODE* m, DB_INPUT_PORT_TYPE port, const std::string& bus, int count)
{
    for (int k = 0; k < count; ++k)
        b.connect(pin(b, bus + "[" + std::to_string(k) + "]"), m->get_input_term_by_type(port, static_cast<uint16_t>(k)));
}

// Output terms 0..count-1 of a port on pins "<bus>[k]".
inline void observe(NETLIST_BUILDER& b, CDB_ATOM_NODE* m, DB_OUTPUT_PORT_TYPE port, const std::string& bus, int count)
{
    for (int k = 0; k < count; ++k)
        b.output(bus + "[" + std::to_string(k) + "]", m->get_output_term_by_type(port, static_cast<uint16_t>(k)));
}

// A mode-2 block with one signed multiplier, as wide as it goes: x (18
// terms) on pins <name>_x, y (19) on <name>_y, z (18, the pre-adder's,
// unused) on <name>_z, the 37 result terms on pins <name>_r.
inline CDB_ATOM_NODE* plain_mac(NETLIST_BUILDER& b, const std::string& name, int x = 18, int y = 19, int z = 18,
                                int result = 37)
{
    CDB_ATOM_NODE* m = b.atom("mac", name);
    CUT_MAC_UNIFIED_UTIL util;
    util.set_basic_mode(m, CDB_MAC_MODE_M18X18_FULL);
    util.set_signed_input_port(m, DB_IPORT_MAC_AX, true);
    util.set_signed_input_port(m, DB_IPORT_MAC_AY, true);
    drive(b, m, DB_IPORT_MAC_AX, name + "_x", x);
    drive(b, m, DB_IPORT_MAC_AY, name + "_y", y);
    drive(b, m, DB_IPORT_MAC_AZ, name + "_z", z);
    observe(b, m, DB_OPORT_MAC_RESULTA, name + "_r", result);
    return m;
}

// The signals a port's terms read: for each term its driver's name ("" open,
// "vcc"/"gnd" tied), for `count` terms.
inline std::vector<std::string> drivers(const CDB_ATOM_NODE* m, DB_INPUT_PORT_TYPE port, int count)
{
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) {
        const CDB_ATOM_ITERM* t = m->get_input_term_by_type(port, static_cast<uint16_t>(k));
        if (!t || !t->is_connected()) out.push_back("");
        else if (t->is_tied()) out.push_back(t->is_tied_to_vcc() ? "vcc" : "gnd");
        else out.push_back(t->get_source()->get_string_hpath());
    }
    return out;
}

// The sinks of a port's terms, by atom name, term by term.
inline std::vector<std::vector<std::string>> sinks(const CDB_ATOM_NODE* m, DB_OUTPUT_PORT_TYPE port, int count)
{
    std::vector<std::vector<std::string>> out;
    for (int k = 0; k < count; ++k) {
        std::vector<std::string> s;
        if (const CDB_ATOM_OTERM* o = m->get_output_term_by_type(port, static_cast<uint16_t>(k)))
            for (const CDB_ATOM_ITERM* f : o->cfanout()) s.push_back(f->get_my_node()->get_string_hpath());
        out.push_back(s);
    }
    return out;
}

// A scan-chain link from `from` to `to` (term 0 of each).
inline void link(NETLIST_BUILDER& b, CDB_ATOM_NODE* from, CDB_ATOM_NODE* to)
{
    b.connect(from->get_output_term_by_type(DB_OPORT_SCANOUT, 0), to->get_input_term_by_type(DB_IPORT_SCANIN, 0));
}

// The texts of a posted message's sub-messages, in order.
inline std::vector<std::string> subs_of(const HOST::CAPTURED_MESSAGE& m)
{
    std::vector<std::string> out;
    for (const HOST::CAPTURED_MESSAGE& s : m.sub_messages) out.push_back(s.text);
    return out;
}

// The closing line of a node list cut at its limit.
inline std::string omitted(int n)
{
    return "And " + std::to_string(n) + " more similar nodes (full list omitted for brevity)";
}

// The rows of the fitter report's netlist-modification table after the
// header row, cell by cell.
inline std::vector<std::vector<std::string>> report_rows(const CMP_FACADE* cmp)
{
    std::vector<std::vector<std::string>> rows;
    RDB_REPORT* report = RDB_REPORT::find_report(cmp->get_revision_name(), RDB_REPORT_TYPE());
    RDB_FOLDER_OBJECT* folder =
        report ? rdb_get_folder_by_name(report->get_main_folder_r(), "Netlist Optimizations", false) : nullptr;
    RDB_TABLE_OBJECT* table = folder ? rdb_get_table_by_name(folder, "Netlist Modifications", false) : nullptr;
    for (std::size_t r = 1; table && r < table->get_num_rows(); ++r) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < table->get_row(r).size(); ++c) cells.push_back(table->get_row(r).get_text(c));
        rows.push_back(cells);
    }
    return rows;
}

// A test of the merge utility of one family on a design of its own.
class MERGE_TEST : public KORVA_TEST::OPERATION_TEST {
protected:
    void TearDown() override
    {
        m_util.reset();
        KORVA_TEST::OPERATION_TEST::TearDown();
        HOST::rdb_reset();
    }
    // A fresh environment on the small part of the family with the
    // design, and the family's utility on it.
    void make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build)
    {
        m_util.reset();
        m_family = family;
        KORVA_TEST::OPERATION_TEST::make(family, build);
        m_util = family_util(family, env());
    }
    // The same on a part of the caller's, with the design file's regions.
    void make_on(DEV_PART_ENUM part, DEV_FAMILY_ENUM family, const T_ENV::BUILD& build,
                 std::vector<HOST::DESIGN_REGION> regions = {})
    {
        m_util.reset();
        m_env.reset();
        m_family = family;
        m_env = std::make_unique<T_ENV>(part, build, std::vector<HOST::DESIGN_ASSIGNMENT>{}, true, "fitcc_test",
                                        std::vector<std::string>{}, std::move(regions));
        KORVA_TEST::clear_records();
        m_util = family_util(family, env());
    }
    KORVA_YDSP_MERGE_UTIL_INTERFACE* util() const { return m_util.get(); }
    CDB_ATOM_NETLIST& netlist() const { return *env()->get_atom_netlist(); }
    CDB_ATOM_NODE* atom(const std::string& name) const
    {
        CDB_ATOM_NODE* a = HOST::cdb_find_atom_by_name(netlist(), name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    std::vector<CDB_ATOM_NODE*> pair(const std::string& a, const std::string& b) const { return {atom(a), atom(b)}; }
    bool compatible(const std::string& a, const std::string& b)
    {
        std::vector<CDB_ATOM_NODE*> p = pair(a, b);
        return util()->mac_atoms_are_compatible(&p, nullptr);
    }

    DEV_FAMILY_ENUM m_family = DEV_FAMILY_VINTREL;
    std::unique_ptr<KORVA_YDSP_MERGE_UTIL_INTERFACE> m_util;
};

// Whether two netlists compute the same on random inputs (every pin a data
// input, no clocks unless the netlists have them).
inline ::testing::AssertionResult same_function(const CDB_ATOM_NETLIST& before, const CDB_ATOM_NETLIST& after,
                                                int cycles = 64)
{
    HOST::SIM_EQUIV_OPTIONS options;
    options.sequences = 4;
    options.cycles = cycles;
    const HOST::SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(before, after, options);
    if (r.equivalent) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.describe();
}

} // namespace MAC_MERGE_TEST
