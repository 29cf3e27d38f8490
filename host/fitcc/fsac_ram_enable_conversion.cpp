// The RAM enable conversion of the vintrel families: a block RAM whose
// write and read enables are driven by logic gets its clock enables gated
// by them (h/fsac_utilities.h gives the rules). The gates come from the
// library's installed object; this file wires them.
#include <memory>
#include <vector>
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_enums.h"
#include "fitcc_env.h"
#include "fitcc_rdb_table.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"

namespace {

constexpr uint32_t METADATA_SCOPE = 4;
const char* const CONVERTED_KEY = "RAM_ENABLE_CONVERSION";
const char* const CONVERTED_VALUE = "DONE";

bool family_needs_conversion(int family) { return family == DEV_FAMILY_VINTREL || family == DEV_FAMILY_VINTREL_II; }

// What an input reads: a constant (its tie, or its port's default when
// nothing drives it) or a signal.
enum class LEVEL { LOW, HIGH, SIGNAL };

LEVEL level_of(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE type, uint16_t index)
{
    const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(type, index);
    if (t != nullptr && t->has_source()) return LEVEL::SIGNAL;
    bool value = atom->get_input_port_default_value(type);
    if (t != nullptr && t->is_tied()) value = !t->is_logical_gnd();
    return value ? LEVEL::HIGH : LEVEL::LOW;
}

bool is_converted(const CDB_ATOM_NODE* ram)
{
    const auto& md = ram->get_metadata();
    const auto it = md.find(YSYM::use(METADATA_SCOPE, CONVERTED_KEY));
    return it != md.end() && it->second == YSYM::use(METADATA_SCOPE, CONVERTED_VALUE);
}

bool needs_conversion(const CDB_ATOM_NODE* ram)
{
    return ram->is_ram() && !is_converted(ram) && level_of(ram, DB_IPORT_PORTAWE, 0) == LEVEL::SIGNAL &&
           level_of(ram, DB_IPORT_PORTBRE, 0) == LEVEL::SIGNAL;
}

bool has_own_read_clock(const CDB_ATOM_NODE* ram)
{
    const CDB_ATOM_ITERM* clk1 = ram->get_input_term_by_type(DB_IPORT_CLK, 1);
    return clk1 != nullptr && clk1->has_source();
}

// Drives the gate's LUT input `slot` with what the RAM's input reads,
// inverted: the gates are written for active-low inputs.
void feed_inverted(CDB_ATOM_NODE* gate, int slot, const CDB_ATOM_ITERM* from)
{
    CDB_ATOM_ITERM* in =
        CDB_ATOM_MUTATOR::create_iterm(gate, static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + slot), 0);
    INTERNAL_CHECK(in != nullptr, "gate input", "HOST");
    CDB_ATOM_MUTATOR::connect(from->get_source(), in);
    CDB_ATOM_MUTATOR::set_inverted(in, !from->is_inverted());
}

// The RAM's clock enable `index` now reads `source` (inverted when asked).
void drive_clock_enable(CDB_ATOM_NODE* ram, uint16_t index, CDB_ATOM_OTERM* source, bool inverted)
{
    CDB_ATOM_ITERM* ena = CDB_ATOM_MUTATOR::create_iterm(ram, DB_IPORT_ENA, index);
    INTERNAL_CHECK(ena != nullptr, "ena", "HOST");
    CDB_ATOM_MUTATOR::connect(source, ena);
    CDB_ATOM_MUTATOR::set_inverted(ena, inverted);
}

// The gate's output, or null when the library made no usable gate.
CDB_ATOM_OTERM* gate_output(CDB_ATOM_NODE* gate)
{
    return gate != nullptr ? gate->get_output_term_by_type(DB_OPORT_COMBOUT, 0) : nullptr;
}

// Keeps the conversion context for the length of one call.
class CONTEXT_SCOPE {
public:
    CONTEXT_SCOPE(FSAC_RAM_ENABLE_CONVERSION_UTIL* util, FITCC_ENV* env, FITCC_RDB_TABLE* table) : m_util(util)
    {
        util->set_conversion_context(env, env->get_design(), table);
    }
    ~CONTEXT_SCOPE() { m_util->set_conversion_context(nullptr, nullptr, nullptr); }
    CONTEXT_SCOPE(const CONTEXT_SCOPE&) = delete;
    CONTEXT_SCOPE& operator=(const CONTEXT_SCOPE&) = delete;

private:
    FSAC_RAM_ENABLE_CONVERSION_UTIL* m_util;
};

} // namespace

FSAC_RAM_ENABLE_CONVERSION_UTIL* FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility()
{
    return FMAIN_ENV::get_ram_enable_conversion_util();
}

void FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility()
{
    HOST::journal("FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility");
    delete FMAIN_ENV::get_ram_enable_conversion_util();
}

void FSAC_RAM_ENABLE_CONVERSION_UTIL::install_utility(FSAC_RAM_ENABLE_CONVERSION_UTIL* util)
{
    FSAC_RAM_ENABLE_CONVERSION_UTIL* held = FMAIN_ENV::get_ram_enable_conversion_util();
    if (held && held != util) INTERNAL_FAIL("FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility() == NULL", "HOST");
    FMAIN_ENV::set_ram_enable_conversion_util(util);
}

void FSAC_RAM_ENABLE_CONVERSION_UTIL::set_conversion_context(FITCC_ENV* env, FITCC_DESIGN* design,
                                                             FITCC_RDB_TABLE* table)
{
    m_env = env;
    m_design = design;
    m_report_table = table;
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::do_any_block_rams_need_netlist_updates(FITCC_ENV* env)
{
    if (env == nullptr || env->get_atom_netlist() == nullptr) return false;
    if (!family_needs_conversion(env->get_base_family_code())) return false;
    for (const CDB_ATOM_NODE* atom : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (needs_conversion(atom)) return true;
    return false;
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion(FITCC_ENV* env, FITCC_RDB_TABLE* table)
{
    bool ok = env != nullptr && env->get_atom_netlist() != nullptr;
    if (ok && family_needs_conversion(env->get_base_family_code())) {
        std::unique_ptr<FITCC_RDB_TABLE> own;
        if (table == nullptr) {
            own.reset(new FITCC_RDB_TABLE(env));
            table = own.get();
        }
        const CONTEXT_SCOPE scope(this, env, table);
        // Collected first: the conversion adds atoms to the netlists it walks.
        std::vector<CDB_ATOM_NODE*> rams;
        for (CDB_ATOM_NODE* atom : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
            if (needs_conversion(atom)) rams.push_back(atom);
        for (CDB_ATOM_NODE* ram : rams) {
            bool converted = true;
            if (has_own_read_clock(ram)) {
                converted = do_wren_conversion(ram, CDB_RAM_PORT_A);
                converted = do_rden_conversion(ram, CDB_RAM_PORT_B) && converted;
            } else {
                converted = do_dual_conversion(ram, CDB_RAM_PORT_A);
            }
            if (converted)
                CDB_ATOM_MUTATOR::set_metadata(ram, YSYM::use(METADATA_SCOPE, CONVERTED_KEY),
                                               YSYM::use(METADATA_SCOPE, CONVERTED_VALUE));
            ok = ok && converted;
        }
        if (!rams.empty()) env->indicate_that_atom_netlist_is_modified();
    }
    HOST::journal("FSAC_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion", ok);
    return ok;
}

namespace {

// A port with its own clock: the port's clock enable is gated by the
// port's enable.
bool convert_port(FSAC_RAM_ENABLE_CONVERSION_UTIL* util, CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port,
                  DB_INPUT_PORT_TYPE enable)
{
    const uint16_t index = port == CDB_RAM_PORT_A ? 0 : 1;
    const CDB_ATOM_ITERM* en = ram->get_input_term_by_type(enable, 0);
    const LEVEL ena = level_of(ram, DB_IPORT_ENA, index);
    if (ena == LEVEL::LOW) return true; // the port never runs: nothing to gate
    if (ena == LEVEL::HIGH) {
        drive_clock_enable(ram, index, en->get_source(), en->is_inverted());
        return true;
    }
    CDB_ATOM_NODE* gate = util->create_2_input_and_gate_atom(ram);
    CDB_ATOM_OTERM* out = gate_output(gate);
    if (out == nullptr) return false;
    feed_inverted(gate, 0, en);
    feed_inverted(gate, 1, ram->get_input_term_by_type(DB_IPORT_ENA, index));
    drive_clock_enable(ram, index, out, false);
    return true;
}

} // namespace

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::do_wren_conversion(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    HOST::journal("FSAC_RAM_ENABLE_CONVERSION_UTIL::do_wren_conversion", ram->get_id(), port);
    return convert_port(this, ram, port, DB_IPORT_PORTAWE);
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::do_rden_conversion(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    HOST::journal("FSAC_RAM_ENABLE_CONVERSION_UTIL::do_rden_conversion", ram->get_id(), port);
    return convert_port(this, ram, port, DB_IPORT_PORTBRE);
}

// One clock for both ports: the shared clock enable runs while either
// port is enabled.
bool FSAC_RAM_ENABLE_CONVERSION_UTIL::do_dual_conversion(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    HOST::journal("FSAC_RAM_ENABLE_CONVERSION_UTIL::do_dual_conversion", ram->get_id(), port);
    const uint16_t index = port == CDB_RAM_PORT_A ? 0 : 1;
    const LEVEL ena = level_of(ram, DB_IPORT_ENA, index);
    if (ena == LEVEL::LOW) return true;
    CDB_ATOM_NODE* gate = ena == LEVEL::SIGNAL ? create_dual_gate_atom(ram) : create_2_input_or_gate_atom(ram);
    CDB_ATOM_OTERM* out = gate_output(gate);
    if (out == nullptr) return false;
    feed_inverted(gate, 0, ram->get_input_term_by_type(DB_IPORT_PORTAWE, 0));
    feed_inverted(gate, 1, ram->get_input_term_by_type(DB_IPORT_PORTBRE, 0));
    if (ena == LEVEL::SIGNAL) feed_inverted(gate, 2, ram->get_input_term_by_type(DB_IPORT_ENA, index));
    drive_clock_enable(ram, index, out, false);
    return true;
}

CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_1_input_inverter_atom(CDB_ATOM_NODE*) { return nullptr; }
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_2_input_or_gate_atom(CDB_ATOM_NODE*) { return nullptr; }
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_4_input_or_gate_atom(CDB_ATOM_NODE*) { return nullptr; }
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_2_input_and_gate_atom(CDB_ATOM_NODE*) { return nullptr; }
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dual_gate_atom(CDB_ATOM_NODE*) { return nullptr; }
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dff_atom(CDB_ATOM_NODE*) { return nullptr; }
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dffe_atom(CDB_ATOM_NODE*) { return nullptr; }
