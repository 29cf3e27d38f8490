// Sign extension of signed DSP inputs before placement. A signed operand
// narrower than its port reads its top term as the sign; the block's later
// stages (and a neighbour fed over the scan chain) read the full port, so
// the missing upper terms are tied to the sign bit's driver and the width
// set to the natural one. The 27x27 mode's two coefficient selects must
// agree, so the second follows the first.
#include "h/korva_mac_sign_extension.h"
#include <algorithm>
#include <memory>
#include "amm_atom_mod_utility.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_dumper.h"
#include "cut_mac_unified_util.h"
#include "fio_path.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fitter_files.h"
#include "h/korva_msgs.h"
#include "hdb_instance_name.h"
#include "mem_manager.h"
#include "msg_base.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

constexpr int SIGN_EXTENSION_ALGORITHM = 9;
constexpr const char* PRE_DUMP = "korva_mac_pre_sign_ext.echo";
constexpr const char* POST_DUMP = "korva_mac_post_sign_ext.echo";


// Accepts null, so callers can pass the result of a term lookup directly without testing it first.
bool connected(const CDB_ATOM_ITERM* t) { return t != nullptr && t->is_connected(); }

// Yields an empty string for an atom without an instance name, so an error can still be posted for
// it.
std::string short_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}
} // namespace

// The object owns the messenger, the modification utility and the MAC utility, while the
// environment and the parameter interface are only borrowed. The three port lists differ by how
// many operands a mode has: the ten-port one adds x and y operands for C and D, but no z.
KORVA_MAC_SIGN_EXTENSION::KORVA_MAC_SIGN_EXTENSION(FITCC_ENV* env)
    : m_debug(cfg_is_on("korva_mac_sign_ext_debug", false)),
      m_env(env),
      m_msgr(new FITCC_MSGR(env)),
      m_cga_interface(cga_current_interface()),
      m_atom_mod_util(env->create_atom_mod_utility_for_algorithm(SIGN_EXTENSION_ALGORITHM, nullptr)),
      m_mac_util(new CUT_MAC_UNIFIED_UTIL()),
      m_family(env->get_base_family_code()),
      m_ten_ports({DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ, DB_IPORT_MAC_BX, DB_DATA_BY, DB_IPORT_MAC_BZ,
                   DB_IPORT_MAC_CX, DB_IPORT_MAC_CY, DB_IPORT_MAC_DX, DB_IPORT_MAC_DY}),
      m_six_ports({DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ, DB_IPORT_MAC_BX, DB_DATA_BY, DB_IPORT_MAC_BZ}),
      m_three_ports({DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ})
{
}

// Deletes the owned helpers only; the environment has to outlive this object because work() and
// the edit methods keep using it.
KORVA_MAC_SIGN_EXTENSION::~KORVA_MAC_SIGN_EXTENSION()
{
    delete m_mac_util;
    delete m_atom_mod_util;
    delete m_msgr;
}

// Handles one MAC at a time and stops at the first that fails. Edits already made to earlier MACs,
// and to the failing one, are not undone, so a false result leaves a partly changed netlist. A
// null netlist counts as success.
bool KORVA_MAC_SIGN_EXTENSION::work()
{
    std::unique_ptr<CUT_ATOM_DUMPER> dumper(new CUT_ATOM_DUMPER(m_env->get_chip_db_entry()));
    msg_vdebug_impl(MSG_D_LEVEL_2, "START MAC Sign Extension:");
    if (m_debug) dumper->dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(PRE_DUMP)), true);

    // Cleared on each run, so a second call reports its own totals instead of adding to the last
    // ones.
    m_num_macs.clear();
    m_num_sign_extended.clear();

    bool result = true;
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    if (netlist != nullptr) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_mac()) continue;
            bool ok = perform_sign_extension(atom);
            // Skipped once the extension has failed, so the first error decides the result.
            if (ok) ok = perform_duplication_coeff_select(atom);
            cut_add_observable_oterms(atom);
            if (!ok) {
                result = false;
                break;
            }
        }
    }

    if (m_debug) dumper->dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(POST_DUMP)), true);

    msg_vdebug_impl(MSG_D_LEVEL_2, "\tMAC Sign Extension Summary:");
    for (const auto& [mode, count] : m_num_macs) {
        if (count <= 0) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, "\t\tNumber of MACs of mode %d: %d", mode, count);
        const auto it = m_num_sign_extended.find(mode);
        if (it != m_num_sign_extended.end() && it->second > 0)
            msg_vdebug_impl(MSG_D_LEVEL_2, "\t\t\tnumber of these sign extended: %d", it->second);
    }

    // Must be reached on failure too, which is why the loop breaks rather than returns: the clock
    // mismatch message is only added to the messenger earlier and is posted here.
    m_msgr->post();
    dumper.reset();
    return result;
}

bool KORVA_MAC_SIGN_EXTENSION::perform_sign_extension(CDB_ATOM_NODE* mac)
{
    const CDB_MAC_MODE_ENUM mode = m_mac_util->get_basic_mode(mac);
    ++m_num_macs[mode];
    bool ok = true;
    for (DB_INPUT_PORT_TYPE port : get_extension_ports(mode)) {
        const uint16_t natural = m_mac_util->get_input_port_natural_width(mac, port);
        // A zero width has to be skipped before the subtraction below, since 0 - 1 cast to
        // unsigned short would give 65535 as the last index.
        if (natural == 0) continue;
        // The callee takes the last index, not the width: a natural width of 18 is passed as 17.
        ok = sign_extend_port(mac, port, static_cast<unsigned short>(natural - 1));
        if (!ok) break;
    }
    return ok;
}

// Any mode other than the two named ones gets the A and B operands. The reference points into a
// member, so it is valid only as long as this object.
const std::vector<DB_INPUT_PORT_TYPE>& KORVA_MAC_SIGN_EXTENSION::get_extension_ports(CDB_MAC_MODE_ENUM mode) const
{
    if (mode == CDB_MAC_MODE_M27X27) return m_three_ports;
    if (mode == CDB_MAC_MODE_M18X18_QUAD) return m_ten_ports;
    return m_six_ports;
}

// Gives the term the same driver as the model, along with its tie, inversion and connection kind,
// so a constant or inverted sign bit is copied faithfully. The netlist is marked modified only
// when the edit succeeds. On false the caller decides: sign extension fails, while the coefficient
// select carries on.
bool KORVA_MAC_SIGN_EXTENSION::copy_iterm(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, unsigned short term,
                                          const CDB_ATOM_ITERM* model)
{
    AMM_CONNECTION_RECORD record;
    record.oterm = model->get_source();
    record.tie = model->get_tie();
    record.inverted = model->is_inverted();
    record.connection_kind = model->get_connection_kind();
    record.atom = mac;
    record.port_type = port;
    record.port_index = term;
    if (!m_atom_mod_util->connect(record)) return false;
    m_env->indicate_that_atom_netlist_is_modified(mac->get_id(), false, false);
    return true;
}

// A parameter that can't be read counts as not set, so callers needn't tell the two cases apart.
bool KORVA_MAC_SIGN_EXTENSION::param_set(const CDB_ATOM_NODE* mac, CGA_BOOL_DATA_ENUM param) const
{
    bool value = false;
    return m_cga_interface->get_bool_data(mac, param, &value) && value;
}

// Copies the top connected term into each free term up to last_index. With a width of 12 and a
// last index of 17, term 11 is copied to terms 12 to 17 and the width becomes 18. Unsigned ports
// and ports of width zero are left alone and count as success.
bool KORVA_MAC_SIGN_EXTENSION::sign_extend_port(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, unsigned short last_index)
{
    const unsigned short h = last_index;
    const uint16_t w = m_mac_util->get_input_port_width(mac, port);
    if (w == 0 || !m_mac_util->is_signed_input_port(mac, port)) return true;

    const CDB_ATOM_ITERM* top = mac->get_input_term_by_type(port, static_cast<uint16_t>(w - 1));
    // Tested before the width comparison, so a signed port that is already full width still fails
    // when its sign term has no connection.
    if (!connected(top)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Error: Could not sign extend MAC %d", static_cast<int>(mac->get_id()));
        msg_post(MSG_KORVA::E::KORVA_ILLEGAL_DSP_ATOM(short_name(mac)), nullptr);
        return false;
    }
    // Here the port is wide enough already: width 18 with last index 17 leaves nothing to fill.
    if (h < w) return true;

    const CDB_MAC_MODE_ENUM mode = m_mac_util->get_basic_mode(mac);
    bool copied = false;
    for (unsigned i = w; i <= h; ++i) {
        const CDB_ATOM_ITERM* existing = mac->get_input_term_by_type(port, static_cast<uint16_t>(i));
        if (!connected(existing)) {
            if (!copy_iterm(mac, port, static_cast<unsigned short>(i), top)) {
                // The host refused the edit (a frozen or locked atom): the
                // port stays narrow and the block cannot be placed as is.
                msg_vdebug_impl(MSG_D_LEVEL_2, "Error: Could not sign extend MAC %d", static_cast<int>(mac->get_id()));
                msg_post(MSG_KORVA::E::KORVA_ILLEGAL_DSP_ATOM(short_name(mac)), nullptr);
                // Terms copied before the refusal stay connected, so the port still counts as
                // extended in the summary.
                if (copied) ++m_num_sign_extended[mode];
                return false;
            }
            copied = true;
            if (m_debug)
                msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_SIGN: Copy iterm to MAC %d, Port %d, Iterm %u",
                                static_cast<int>(mac->get_id()), static_cast<int>(port), i);
        } else {
            // A term above the declared width may already be connected, but only to the sign bit's
            // signal or to an equivalent register; anything else would change the operand's value.
            INTERNAL_CHECK(iterms_are_identical(mac, mac, existing, top) ||
                               iterms_are_from_different_but_equivalent_registers(mac, mac, existing, top),
                           "iterms_are_identical(mac, mac, existing_iterm, iterm_to_copy) || "
                           "iterms_are_from_different_but_equivalent_registers(mac, mac, existing_iterm, iterm_to_copy)",
                           FITTER_MODULE_TAG);
        }
    }

    // A width the host derives from the connected terms is already wide
    // after the copies; the port still grew, so its scan chain must too.
    bool result = true;
    if (m_mac_util->get_input_port_width(mac, port) <= h) {
        m_mac_util->set_input_port_width(mac, port, static_cast<uint16_t>(h + 1));
        if (m_debug)
            msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_SIGN: Set data width %d on MAC %d port %d", h + 1,
                            static_cast<int>(mac->get_id()), static_cast<int>(port));
    }
    {
        // Only the y operands can lead to a scan output here, and only one that drives something
        // needs widening.
        if ((m_family == 48 || m_family == 28) && (port == DB_IPORT_MAC_AY || port == DB_DATA_BY) &&
            is_output_port_connected(mac, DB_OPORT_SCANOUT)) {
            // Decides which y operand's growth reaches the chain. In 27x27 mode it is AY, when BY
            // is not taken from AY. In a full 18x18 block AY counts only if BY is taken from it;
            // otherwise BY does.
            const bool chained = param_set(mac, CGA_BOOL_MAC_BY_FROM_AY);
            bool widen = false;
            if (port == DB_IPORT_MAC_AY)
                widen = (mode == CDB_MAC_MODE_M27X27 && !chained) || (mode != CDB_MAC_MODE_M27X27 && chained);
            else
                widen = !chained && mode != CDB_MAC_MODE_M27X27 && mode != CDB_MAC_MODE_M18X18_SYSTOLIC;
            // The old width doubles as the first new index: growing from 12 to 18 bits adds chain
            // terms 12 to 17.
            if (widen) result = widen_scan_chain(mac, w, h);
        }
    }
    if (copied) ++m_num_sign_extended[mode];
    return result;
}

// Connects the new scan output terms to the next MAC's scan input, sets both widths, and repeats
// from that MAC while the data is passed on. It expects the scan output to feed a single MAC.
bool KORVA_MAC_SIGN_EXTENSION::widen_scan_chain(CDB_ATOM_NODE* mac, unsigned short first_index,
                                                unsigned short last_index)
{
    const uint16_t s = m_mac_util->get_output_port_width(mac, DB_OPORT_SCANOUT);
    // Already wide enough, so this link and those after it are left as they are. This also ends
    // the recursion if the chain comes back to a MAC widened before.
    if (s > last_index) return true;

    CDB_ATOM_NODE* dst_mac = nullptr;
    for (uint16_t k = 0; k < s; ++k) {
        CDB_ATOM_OTERM* oterm = mac->get_output_term_by_type(DB_OPORT_SCANOUT, k);
        INTERNAL_CHECK(oterm != nullptr, "oterm != nullptr", FITTER_MODULE_TAG);
        CDB_ATOM_ITERM* iterm = oterm->get_first_fanout(CDB_TRAVERSE::LOCAL);
        CDB_ATOM_NODE* node = iterm ? iterm->get_my_node() : nullptr;
        // The first term picks the destination and the others must agree with it. A term without
        // fanout gives a null node and fails one of the checks below.
        if (k == 0) dst_mac = node;
        INTERNAL_CHECK(dst_mac != nullptr, "dst_mac != nullptr", FITTER_MODULE_TAG);
        INTERNAL_CHECK(dst_mac == node, "dst_mac == iterm->get_my_node()", FITTER_MODULE_TAG);
        INTERNAL_CHECK(dst_mac->is_mac(), "dst_mac->is_mac()", FITTER_MODULE_TAG);
    }
    // Catches a scan output of width zero, for which the loop never ran and no destination was
    // found.
    INTERNAL_CHECK(dst_mac != nullptr, "dst_mac != nullptr", FITTER_MODULE_TAG);

    for (unsigned i = first_index; i <= last_index; ++i) {
        CDB_ATOM_OTERM* out = mac->get_output_term_by_type(DB_OPORT_SCANOUT, static_cast<uint16_t>(i));
        CDB_ATOM_ITERM* in = dst_mac->get_input_term_by_type(DB_IPORT_SCANIN, static_cast<uint16_t>(i));
        INTERNAL_CHECK(out != nullptr && in != nullptr, "scan-chain terms", FITTER_MODULE_TAG);
        m_atom_mod_util->connect(out, in);
    }

    const uint16_t width = static_cast<uint16_t>(last_index + 1);
    // Both ends of the link get the same width, and this happens before the recursive call, whose
    // early exit reads the output width.
    m_mac_util->set_output_port_width(mac, DB_OPORT_SCANOUT, width);
    if (m_debug)
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_SIGN: Set output data width %d on MAC %d port %d", width,
                        static_cast<int>(mac->get_id()), static_cast<int>(DB_OPORT_SCANOUT));
    m_mac_util->set_input_port_width(dst_mac, DB_IPORT_SCANIN, width);
    if (m_debug)
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_SIGN: Set input data width %d on MAC %d port %d", width,
                        static_cast<int>(dst_mac->get_id()), static_cast<int>(DB_IPORT_SCANIN));
    m_env->indicate_that_atom_netlist_is_modified(mac->get_id(), false, false);
    m_env->indicate_that_atom_netlist_is_modified(dst_mac->get_id(), false, false);

    const CDB_MAC_MODE_ENUM dst_mode = m_mac_util->get_basic_mode(dst_mac);
    // The chain goes on only if the next MAC takes AY from its scan input and hands it to a
    // connected scan output. Outside the 27x27 and systolic modes that also needs BY to be taken
    // from AY; otherwise the scanned data ends in this MAC.
    if (is_output_port_connected(dst_mac, DB_OPORT_SCANOUT) && param_set(dst_mac, CGA_BOOL_MAC_AY_FROM_SCANIN) &&
        (dst_mode == CDB_MAC_MODE_M27X27 || dst_mode == CDB_MAC_MODE_M18X18_SYSTOLIC ||
         param_set(dst_mac, CGA_BOOL_MAC_BY_FROM_AY)))
        return widen_scan_chain(dst_mac, first_index, last_index);
    return true;
}

// One connected term is enough, and a width of zero gives false. Fanout is looked up across the
// flattened hierarchy, unlike the local lookup in widen_scan_chain.
bool KORVA_MAC_SIGN_EXTENSION::is_output_port_connected(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port)
{
    const uint16_t width = m_mac_util->get_output_port_width(atom, port);
    for (uint16_t k = 0; k < width; ++k)
        if (cdb_is_connected(atom->get_output_term_by_type(port, k), CDB_TRAVERSE::FLATTEN)) return true;
    return false;
}

// Makes select B follow select A in 27x27 mode, first in its terms and then in the register's
// clock or clock enable. Other modes pass unchanged, though the family check applies to them as
// well.
bool KORVA_MAC_SIGN_EXTENSION::perform_duplication_coeff_select(CDB_ATOM_NODE* mac)
{
    INTERNAL_CHECK(m_family == 15 || m_family == 28 || m_family == 48 || m_family == 50, "Unsupported family",
                   FITTER_MODULE_TAG);
    if (m_mac_util->get_basic_mode(mac) != CDB_MAC_MODE_M27X27) return true;

    int32_t max = 0;
    INTERNAL_CHECK(m_cga_interface->get_enum_data(mac, CGA_ENUM_OPERAND_SOURCE_MAX, &max),
                   "m_cga_interface->get_enum_data(mac, CGA_ENUM_OPERAND_SOURCE_MAX, &max)", FITTER_MODULE_TAG);
    // Only a value of zero goes on to the duplication; with any other value the selects are left
    // untouched.
    if (max != 0) return true;

    // The larger of the two widths is used, so a select B narrower than A is filled up to A's
    // width.
    const uint16_t n = std::max(m_mac_util->get_input_port_width(mac, DB_IPORT_MAC_COEFSELB),
                                m_mac_util->get_input_port_width(mac, DB_IPORT_MAC_COEFSELA));
    for (uint16_t i = 0; i < n; ++i) {
        const CDB_ATOM_ITERM* sel_a = mac->get_input_term_by_type(DB_IPORT_MAC_COEFSELA, i);
        // The first unconnected A term ends the method with success, before the clock step, so
        // with no select in use B's clock settings stay as they are.
        if (!connected(sel_a)) return true;
        const CDB_ATOM_ITERM* existing = mac->get_input_term_by_type(DB_IPORT_MAC_COEFSELB, i);
        if (!connected(existing)) {
            // A refused edit leaves the select as it was; the clock step
            // below still makes the two agree or reports them.
            if (copy_iterm(mac, DB_IPORT_MAC_COEFSELB, i, sel_a) && m_debug)
                msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_DUP: Copy iterm to MAC %d, Port %d, Iterm %d",
                                static_cast<int>(mac->get_id()), static_cast<int>(DB_IPORT_MAC_COEFSELB), i);
        } else {
            INTERNAL_CHECK(iterms_are_identical(mac, mac, existing, sel_a) ||
                               iterms_are_from_different_but_equivalent_registers(mac, mac, existing, sel_a),
                           "iterms_are_identical(mac, mac, existing_iterm, iterm_coef_sel_a) || "
                           "iterms_are_from_different_but_equivalent_registers(mac, mac, existing_iterm, "
                           "iterm_coef_sel_a)",
                           FITTER_MODULE_TAG);
        }
    }

    // The parameter type tells which setting identifies the register: the clock for type 0, the
    // clock enable for the others. Reading and writing must use the same one.
    const bool by_clock = m_mac_util->get_mac_clk_param_type(mac) == 0;
    const auto register_of = [&](DB_INPUT_PORT_TYPE port) {
        return by_clock ? static_cast<int>(m_mac_util->get_input_port_clock(mac, port))
                        : static_cast<int>(m_mac_util->get_input_port_clock_enable(mac, nullptr, port, 0));
    };
    const int a = register_of(DB_IPORT_MAC_COEFSELA);
    const int b = register_of(DB_IPORT_MAC_COEFSELB);
    // Zero on B is taken as free to adopt A's setting: with A at 2 and B at 0, B becomes 2.
    if (b == 0) {
        if (by_clock) m_mac_util->set_input_port_clock(mac, DB_IPORT_MAC_COEFSELB, a);
        else m_mac_util->set_input_port_clock_enable(mac, DB_IPORT_MAC_COEFSELB, a, 0);
        return true;
    }
    if (a == b) return true;
    // Reached when B has a setting of its own that differs, such as A at 2 and B at 1. It isn't
    // overwritten; the message waits for the post in work(), and the false result stops the loop
    // there.
    m_msgr->add_msg(MSG_KORVA::E::KORVA_COEF_SEL_CLK_MISMATCH(mac->get_string_hpath()), mac, nullptr);
    return false;
}
