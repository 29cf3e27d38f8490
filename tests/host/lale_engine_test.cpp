// The logic-element rule on small queries: slot kinds, one atom per slot,
// and the element's input pins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "lale_engine.h"

namespace {

// Builds a small netlist by hand and asks the engine whether given LUTs and registers may sit
// together. The fixture creates atoms in its netlist and wires them, with a fresh driving cell for
// each signal, so that two inputs share a source only where a test connects them so. The test
// makes its atoms up front; each row of its table then assigns some of them to LUT and register
// indices, passes the assignment to check() and compares the verdict, the failing slot and the
// reason.
struct ELEMENT_FIXTURE {
    CDB_ATOM_NETLIST netlist;
    std::vector<CDB_ATOM_NODE*> sources;

    CDB_ATOM_NODE* add(const char* kind)
    {
        CDB_ATOM_NODE* a = CDB_ATOM_FACTORY::create_node(kind, true);
        CDB_ATOM_MUTATOR::add_atom(&netlist, a);
        return a;
    }
    // A signal of its own: the output of a fresh combinational cell.
    CDB_ATOM_OTERM* signal()
    {
        CDB_ATOM_NODE* s = add("lcell_comb");
        sources.push_back(s);
        return s->get_output_term_by_type(DB_OPORT_COMBOUT);
    }
    CDB_ATOM_NODE* lut_reading(int inputs)
    {
        CDB_ATOM_NODE* lut = add("lcell_comb");
        // Relies on the data ports being consecutive from DB_IPORT_DATAA: with inputs = 6, k runs
        // from 0 to 5 and the LUT reads six different signals.
        for (int k = 0; k < inputs; ++k)
            CDB_ATOM_MUTATOR::connect(signal(), lut->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k)));
        return lut;
    }
    CDB_ATOM_NODE* register_fed_by(CDB_ATOM_OTERM* d)
    {
        CDB_ATOM_NODE* ff = add("ff");
        CDB_ATOM_MUTATOR::connect(d, ff->get_input_term_by_type(DB_IPORT_D));
        return ff;
    }
};

TEST(LaleEngine, SlotKindsOccupancyAndInputPins)
{
    ELEMENT_FIXTURE f;
    std::unique_ptr<LALE_ENGINE> engine = LALE_ENGINE::create(48, DEV_DEVICE_INVALID);
    ASSERT_NE(engine, nullptr);

    CDB_ATOM_NODE* lut = f.lut_reading(6);
    CDB_ATOM_NODE* packed = f.register_fed_by(lut->get_output_term_by_type(DB_OPORT_COMBOUT));
    CDB_ATOM_NODE* outside_1 = f.register_fed_by(f.signal());
    CDB_ATOM_NODE* outside_2 = f.register_fed_by(f.signal());
    CDB_ATOM_NODE* tepi = f.register_fed_by(f.signal());
    CDB_ATOM_MUTATOR::set_mode(tepi, DEV_PHYS_IMPL_TEPI);

    struct CASE {
        const char* what;
        std::vector<std::pair<int, CDB_ATOM_NODE*>> luts, ffs; // (index, atom)
        bool legal;
        // Not the index given in luts or ffs: the rows put register index 0 at slot 1, register
        // index 1 at slot 2 and LUT index 1 at slot 3. A legal answer carries -1.
        int failing_slot;
    };
    // Eight pins in the second row are the LUT's 6 plus one data signal for each of the 2
    // registers. In the first row the register's data comes from the LUT itself.
    const std::vector<CASE> cases = {
        {"a full LUT and a register it feeds", {{0, lut}}, {{0, packed}}, true, -1},
        {"a full LUT and two registers with data from outside: eight pins", {{0, lut}}, {{0, outside_1}, {1, outside_2}}, true, -1},
        {"registers of the second element only", {}, {{2, outside_1}, {3, outside_2}}, true, -1},
        {"two registers in one slot", {}, {{0, outside_1}, {0, outside_2}}, false, 1},
        {"a pipeline register in a logic element", {{0, lut}}, {{1, tepi}}, false, 2},
        {"two LUTs in one slot", {{1, lut}, {1, f.lut_reading(2)}}, {}, false, 3},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, since the same atoms come back in later rows at other indices.
        LALE_KD_ARGS args;
        for (const auto& l : c.luts) args.add_lut_node(static_cast<unsigned>(l.first), l.second);
        for (const auto& r : c.ffs) args.add_ff_node(static_cast<unsigned>(r.first), r.second);
        const LALE_RESULT r = engine->check(args);
        EXPECT_EQ(r.legal, c.legal) << r.reason;
        EXPECT_EQ(r.failing_slot, c.failing_slot);
        EXPECT_EQ(r.reason.empty(), c.legal);
    }
}

} // namespace
