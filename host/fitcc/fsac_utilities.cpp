// The installed host utilities. The stand-in does not model their work in
// the host's stages; they exist, count as interface objects and record
// their calls.
#include "fsac_utilities.h"
#include "cdb_atom_netlist_sys.h"
#include "cga_interface.h"
#include "cut/cut_delay_chain_table.h"
#include "cut_delay_chain_util.h"
#include "fitcc_env.h"
#include "hdb_option.h"
#include "fitcc_rdb_table.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

namespace {
// Set by fsac_bin_set_env and handed out by fsac_bin_get_env. Nothing here deletes it, so whoever
// sets it keeps ownership.
FITCC_ENV* s_bin_env = nullptr;
}

FITCC_ATOM_DUP_UTILITY::~FITCC_ATOM_DUP_UTILITY() = default;

// Ends the object's life through delete, so it must have been created with new and no pointer to
// it may be used afterwards. The kind is journaled first, while the object still exists.
void FITCC_ATOM_DUP_UTILITY::release()
{
    HOST::journal("FITCC_ATOM_DUP_UTILITY::release", get_interface_kind());
    delete this;
}

FSAC_ATOM_DUP_UTILITY::FSAC_ATOM_DUP_UTILITY() : FITCC_ATOM_DUP_UTILITY("FSAC_ATOM_DUP_UTILITY") {}

FSAC_ENV_UTILITY::FSAC_ENV_UTILITY(std::string kind, FITCC_ENV* env)
    : FMAIN_INTERFACE_OBJECT(std::move(kind)), m_env(env)
{
}

FSAC_LUT_RAM_CONVERSION_UTIL::FSAC_LUT_RAM_CONVERSION_UTIL(FITCC_ENV* env)
    : FSAC_ENV_UTILITY("FSAC_LUT_RAM_CONVERSION_UTIL", env)
{
}

FSAC_DELAY_CHAIN_UTIL_BODY::FSAC_DELAY_CHAIN_UTIL_BODY(DEV_FAMILY_ENUM family)
    : FMAIN_INTERFACE_OBJECT("FSAC_DELAY_CHAIN_UTIL_BODY"), m_family(family)
{
}

// Returns 0 both for a chain with no definition and for one that m_family does not have, so a
// caller cannot tell the two apart.
uint32_t FSAC_DELAY_CHAIN_UTIL_BODY::get_max_delay_chain_setting(CGA_UINT_DATA_ENUM chain) const
{
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    return d && HOST::delay_chain_in_family(m_family, chain) ? d->max_setting : 0;
}

uint32_t FSAC_DELAY_CHAIN_UTIL_BODY::get_delay_chain_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    // Starting from 0 gives a defined result when the atom is null or the lookup leaves v
    // unwritten.
    uint32_t v = 0;
    if (atom) cga_current_interface()->get_uint_data(atom, chain, &v);
    return v;
}

bool FSAC_DELAY_CHAIN_UTIL_BODY::set_delay_chain_setting(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain,
                                                         uint32_t setting) const
{
    return atom && cga_current_interface()->set_uint_data(atom, chain, setting);
}

// Looks the option up under the instance name of the pad's PADIO output term. Only an I/O pad can
// answer true; for a buffer, get_atom_with_delay_chain_property finds the pad to ask about.
bool FSAC_DELAY_CHAIN_UTIL_BODY::has_user_option(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    if (!atom || !atom->is_io_pad()) return false;
    const ACF_VARIABLE_TYPE_ENUM variable = CUT_ATOM_IO::get_delay_chain_acf_variable(chain);
    const CDB_ATOM_OTERM* holder = atom->get_output_term_by_type(DB_OPORT_PADIO, 0);
    // A chain without an assignment variable, or a pad without a named PADIO term, counts as
    // having no user option.
    if (variable == ACF_VARIABLE_NONE || !holder || !holder->get_instance_name()) return false;
    return HDB_OPTION::get_option(holder->get_instance_name(), variable, true) != nullptr;
}

bool FSAC_DELAY_CHAIN_UTIL_BODY::is_dq(const CDB_ATOM_NODE* /*atom*/) const { return false; }

// True only for chains whose definition lies on the PLL path; an undefined chain gives false.
bool FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(CGA_UINT_DATA_ENUM chain)
{
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    return d && d->path == HOST::DELAY_CHAIN_PATH::PLL;
}

// The caller must pass a PLL chain; anything else raises an internal error.
CGA_TIME_DATA_ENUM FSAC_DELAY_CHAIN_UTIL_BODY::convert_fake_uint_enum_to_time_enum(CGA_UINT_DATA_ENUM chain)
{
    // The time parameters of the PLL chains carry the chains' own codes.
    if (!is_fake_pll_enum(chain)) INTERNAL_FAIL("is_fake_pll_enum(chain)", "HOST");
    return chain;
}

// Converts a step count to picoseconds before storing it: a setting of 3 is stored as three times
// DELAY_CHAIN_PLL_STEP_PS. get_delay_chain_setting_for_time_data does the reverse.
bool FSAC_DELAY_CHAIN_UTIL_BODY::set_delay_chain_time_value_on_atom(CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param,
                                                                    uint32_t setting) const
{
    return atom && cga_current_interface()->set_time_data(atom, param, setting * HOST::DELAY_CHAIN_PLL_STEP_PS);
}

uint32_t FSAC_DELAY_CHAIN_UTIL_BODY::get_delay_chain_setting_for_time_data(const CDB_ATOM_NODE* atom,
                                                                           CGA_TIME_DATA_ENUM param) const
{
    int64_t ps = 0;
    // Zero and negative times are turned away here, which keeps a negative value from becoming a
    // huge unsigned setting in the cast below.
    if (!atom || !cga_current_interface()->get_time_data(atom, param, &ps) || ps <= 0) return 0;
    // The division drops any remainder, so a time of two and a half steps reads back as 2.
    return static_cast<uint32_t>(ps / HOST::DELAY_CHAIN_PLL_STEP_PS);
}

FSAC_RAM_PACKING_CHECK_BODY::FSAC_RAM_PACKING_CHECK_BODY(FITCC_ENV* env)
    : FSAC_ENV_UTILITY("FSAC_RAM_PACKING_CHECK_BODY", env)
{
}

FSAC_KF_MERGE_RAM_OP_BODY::FSAC_KF_MERGE_RAM_OP_BODY(FITCC_ENV* env, bool enabled)
    : FSAC_ENV_UTILITY("FSAC_KF_MERGE_RAM_OP_BODY", env), m_enabled(enabled)
{
}

FSAC_CLKBUF_FIX_ATOM_NETLIST::FSAC_CLKBUF_FIX_ATOM_NETLIST(FITCC_ENV* env)
    : FSAC_ENV_UTILITY("FSAC_CLKBUF_FIX_ATOM_NETLIST", env)
{
}

FSAC_GND_LCELL_MANAGER::FSAC_GND_LCELL_MANAGER(FITCC_ENV* env) : FSAC_ENV_UTILITY("FSAC_GND_LCELL_MANAGER", env) {}

FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY::FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(FITCC_ENV* env)
    : FSAC_ENV_UTILITY("FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY", env)
{
}

// ---- LUTRAM utility ---------------------------------------------------------------

FITCC_LUT_RAM_UTILITY::FITCC_LUT_RAM_UTILITY(int mode) : FMAIN_INTERFACE_OBJECT("FITCC_LUT_RAM_UTILITY"), m_mode(mode) {}

// Keeps at most one utility, held in the FMAIN_ENV slot. Creating a second while the slot is
// filled raises an internal error, so destroy_utility has to come between two creations.
FITCC_LUT_RAM_UTILITY* FITCC_LUT_RAM_UTILITY::create_utility(int mode)
{
    HOST::journal("FITCC_LUT_RAM_UTILITY::create_utility", mode);
    if (FMAIN_ENV::get_lut_ram_utility())
        INTERNAL_FAIL("FITCC_LUT_RAM_UTILITY::get_utility() == NULL", "HOST");
    auto* u = new FITCC_LUT_RAM_UTILITY(mode);
    FMAIN_ENV::set_lut_ram_utility(u);
    return u;
}

FITCC_LUT_RAM_UTILITY* FITCC_LUT_RAM_UTILITY::get_utility() { return FMAIN_ENV::get_lut_ram_utility(); }

void FITCC_LUT_RAM_UTILITY::destroy_utility()
{
    HOST::journal("FITCC_LUT_RAM_UTILITY::destroy_utility");
    // With no utility installed this deletes a null pointer, which does nothing, so a repeated
    // call is harmless.
    delete FMAIN_ENV::get_lut_ram_utility(); // its slot clears itself
}

// Records the call together with the mode given at creation; no other work is done.
void FITCC_LUT_RAM_UTILITY::flush_reports() { HOST::journal("FITCC_LUT_RAM_UTILITY::flush_reports", m_mode); }

// ---- the rest ------------------------------------------------------------------------

FITCC_PDC_UTILITY::FITCC_PDC_UTILITY() : FMAIN_INTERFACE_OBJECT("FITCC_PDC_UTILITY") {}

// The journal gets the effort count as it stood before the step, and the count rises only when the
// verdict is true. With m_effort at 2, the call journals 2; success leaves 3, while a refusal
// leaves 2 to be journaled again next time.
bool FITCC_PDC_UTILITY::run_extra_effort_step()
{
    HOST::journal("FITCC_PDC_UTILITY::run_extra_effort_step", m_effort);
    if (!HOST::verdict("FITCC_PDC_UTILITY::run_extra_effort_step", true)) return false;
    ++m_effort;
    return true;
}

FITCC_REGISTER_PACKING_HINTS_FOR_TRZ::FITCC_REGISTER_PACKING_HINTS_FOR_TRZ()
    : FMAIN_INTERFACE_OBJECT("FITCC_REGISTER_PACKING_HINTS_FOR_TRZ")
{
}

namespace {
// The most recently constructed flow that is still alive, or null; it does not own the object.
FITCC_PERIPHERY_FLOW* s_current_periphery_flow = nullptr;
}

// The table receives FITCC_ENV::s_env as it stands at construction, so the environment has to be
// in place before a flow is built.
FITCC_PERIPHERY_FLOW::FITCC_PERIPHERY_FLOW(std::string kind)
    : FMAIN_INTERFACE_OBJECT(std::move(kind)), m_atom_mod_table(new FITCC_RDB_TABLE(FITCC_ENV::s_env))
{
    s_current_periphery_flow = this;
}

FITCC_PERIPHERY_FLOW::~FITCC_PERIPHERY_FLOW()
{
    // Clears the pointer only if it still refers to this flow. If A and then B are built,
    // destroying A leaves B current; destroying B leaves null and does not bring A back.
    if (s_current_periphery_flow == this) s_current_periphery_flow = nullptr;
}

FITCC_PERIPHERY_FLOW* FITCC_PERIPHERY_FLOW::get_current() { return s_current_periphery_flow; }

void FITCC_PERIPHERY_FLOW::flush_atom_mod_report()
{
    HOST::journal("FITCC_PERIPHERY_FLOW::flush_atom_mod_report", get_interface_kind());
    m_atom_mod_table->flush();
}

// Null is accepted and clears the stored environment; the journal shows which of the two was
// passed.
void fsac_bin_set_env(FITCC_ENV* env)
{
    HOST::journal("fsac_bin_set_env", env ? "FITCC_ENV" : "null");
    s_bin_env = env;
}

FITCC_ENV* fsac_bin_get_env() { return s_bin_env; }

// Finds the I/O pad that carries the chain for a pad or for a buffer next to one. An input buffer
// is traced back to its source and an output buffer forward to its sinks; a PLL chain, a null atom
// or any other kind of atom gives null.
CDB_ATOM_NODE* FSAC_DELAY_CHAIN_UTIL_BODY::get_atom_with_delay_chain_property(const CDB_ATOM_NODE* atom,
                                                                             CGA_UINT_DATA_ENUM chain) const
{
    if (!atom || is_fake_pll_enum(chain)) return nullptr;
    // A pad is its own holder; the cast is needed because the atom comes in as const while the
    // result is mutable.
    if (atom->is_io_pad()) return const_cast<CDB_ATOM_NODE*>(atom);
    if (atom->is_io_ibuf()) {
        const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(DB_IPORT_I, 0);
        const CDB_ATOM_OTERM* src = in ? in->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        CDB_ATOM_NODE* pad = src ? src->get_my_node() : nullptr;
        // An input buffer driven by something other than a pad has no holder.
        return pad && pad->is_io_pad() ? pad : nullptr;
    }
    if (atom->is_io_obuf()) {
        // The first pad found among the sinks wins and other sinks are passed over; with no pad,
        // control falls through to the null return.
        for (const CDB_ATOM_OTERM* out : atom->coterms())
            for (const CDB_ATOM_ITERM* sink : out->cfanout())
                if (sink->get_my_node()->is_io_pad()) return sink->get_my_node();
    }
    return nullptr;
}
