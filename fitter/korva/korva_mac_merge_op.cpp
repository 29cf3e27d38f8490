// The DSP merge of placement pre-processing: multiply blocks that share
// their clock, enable and clear signals can share one DSP site (each site
// holds two multipliers), so the design fits when the sites it needs after
// pairing them are no more than the device has.
#include <algorithm>
#include <map>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "h/korva_mac_merge_op.h"
#include "h/korva_msgs.h"
#include "mem_manager.h"
#include "msg_base.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The signals a DSP site shares between its two multipliers: the sources
// (or ties) of every clock, enable and clear input, in slot order.
std::vector<const void*> control_signature(CDB_ATOM_NODE* mac)
{
    std::vector<const void*> sig;
    for (CDB_ATOM_ITERM* in : mac->iterms()) {
        const DB_INPUT_PORT_TYPE t = in->get_port_type();
        if (t != DB_IPORT_CLK && t != DB_IPORT_ENA && t != DB_IPORT_ACLR) continue;
        sig.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(in->get_slot())));
        sig.push_back(in->get_source(CDB_TRAVERSE::FLATTEN));
        sig.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(in->get_tie() + (in->is_inverted() ? 4 : 0))));
    }
    return sig;
}

int dsp_sites_of_device(FITCC_ENV* env)
{
    FITCC_DEVICE* device = env->get_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    const DEV_ELEMENT_DESC* dsp = info ? info->get_element_by_enum(DEV_ELEMENT_DSP) : nullptr;
    return dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_SITE_COUNT) ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
}
} // namespace

KORVA_MAC_MERGE_OP::KORVA_MAC_MERGE_OP(FITCC_ENV* env, bool estimate_only)
    : m_env(env), m_estimate_only(estimate_only), m_msgr(new FITCC_MSGR(env))
{
}

KORVA_MAC_MERGE_OP::~KORVA_MAC_MERGE_OP() { delete m_msgr; }

bool KORVA_MAC_MERGE_OP::work()
{
    m_used = 0;
    m_available = 0;
    CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    if (netlist == nullptr) return true;

    // Multiply blocks grouped by what their site would share; each group
    // fills sites two at a time.
    std::map<std::vector<const void*>, int> groups;
    int macs = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->is_mac()) {
            ++groups[control_signature(atom)];
            ++macs;
        }
    if (macs == 0) return true;
    for (const auto& g : groups) m_used += (g.second + 1) / 2;
    m_available = dsp_sites_of_device(m_env);
    msg_vdebug_impl(MSG_D_LEVEL_2, "MAC merge: %d DSP cells need %d of %d DSP blocks", macs, m_used, m_available);
    if (m_used <= m_available) return true;

    msg_vdebug_impl(MSG_D_LEVEL_2, "Error: design uses too many MAC blocks (even after merging): %d of %d", m_used,
                    m_available);
    if (!m_estimate_only) {
        m_msgr->add_msg(MSG_KORVA::E::FSV_MAC_TOO_MANY_MAC_BLOCKS(m_used, m_available));
        m_msgr->post();
    }
    return false;
}
