// The installed host utilities. The stand-in does not model their work in
// the host's stages; they exist, count as interface objects and record
// their calls.
#include "fsac_utilities.h"
#include "fitcc_env.h"
#include "fitcc_rdb_table.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

namespace {
FITCC_ENV* s_bin_env = nullptr;
}

FITCC_ATOM_DUP_UTILITY::~FITCC_ATOM_DUP_UTILITY() = default;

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
    delete FMAIN_ENV::get_lut_ram_utility(); // its slot clears itself
}

void FITCC_LUT_RAM_UTILITY::flush_reports() { HOST::journal("FITCC_LUT_RAM_UTILITY::flush_reports", m_mode); }

// ---- RAM enable conversion utility --------------------------------------------------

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
    if (held && held != util)
        INTERNAL_FAIL("FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility() == NULL", "HOST");
    FMAIN_ENV::set_ram_enable_conversion_util(util);
}

// ---- the rest ------------------------------------------------------------------------

FITCC_PDC_UTILITY::FITCC_PDC_UTILITY() : FMAIN_INTERFACE_OBJECT("FITCC_PDC_UTILITY") {}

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

FITCC_PERIPHERY_FLOW::FITCC_PERIPHERY_FLOW(std::string kind)
    : FMAIN_INTERFACE_OBJECT(std::move(kind)), m_atom_mod_table(new FITCC_RDB_TABLE(FITCC_ENV::s_env))
{
}

FITCC_PERIPHERY_FLOW::~FITCC_PERIPHERY_FLOW() = default;

void FITCC_PERIPHERY_FLOW::flush_atom_mod_report()
{
    HOST::journal("FITCC_PERIPHERY_FLOW::flush_atom_mod_report", get_interface_kind());
    m_atom_mod_table->flush();
}

void fsac_bin_set_env(FITCC_ENV* env)
{
    HOST::journal("fsac_bin_set_env", env ? "FITCC_ENV" : "null");
    s_bin_env = env;
}

FITCC_ENV* fsac_bin_get_env() { return s_bin_env; }
