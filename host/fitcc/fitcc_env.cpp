// The fitter environment of one fitter run.
//
// The environment borrows the design database's chip database entry, so
// the netlist and routing it works on stay with the design when the
// environment goes. The timing utility is modelled as a record of the
// request that built it and of the netlist it reflects.
#include "fitcc/fitcc_progress.h"
#include "fitcc/fitcc_retime_host.h"
#include "fitcc_env.h"
#include "cdb/cdb_design_file.h"
#include "tdb/tdb_host.h"
#include "amm_atom_mod_utility.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "tdb/pti_design_dump.h"
#include "msg_internal_error.h"
#include "sta_analysis.h"
#include "yhd_design_sys.h"
#include "ycu_framework.h"

#include <algorithm>
#include <sstream>

// Ties one fitter run together: FITCC_DEVICE answers questions about sites from the device's place
// info, while FITCC_ENV hands out the netlist, the device, the utility slots and the timing
// utility. The live environment is reached through s_env, which the constructor sets and the
// destructor clears. Both overloads of get_tdc_utility_or_create_if_necessary lead to request_tdc,
// which reuses or renews the utility and has build_timing_netlist bring the TDB manager in line.
// The netlist cookie and m_tdc_stale together tell whether the utility still matches the atoms.
FITCC_ENV* FITCC_ENV::s_env = nullptr;

namespace {

const char* text_of(bool b) { return b ? "true" : "false"; }

// "name(a, b, ...)" with the forest named, never its address.
std::string request_line(int request_type, int invoke_mode, const std::string& models, bool b1, bool b2, bool b3,
                         bool b4, const FITCC_ENV::FOREST* forest, bool b5, bool b6)
{
    std::ostringstream os;
    os << "FITCC_ENV::get_tdc_utility_or_create_if_necessary(" << request_type << ", " << invoke_mode << ", " << models
       << ", " << text_of(b1) << ", " << text_of(b2) << ", " << text_of(b3) << ", " << text_of(b4) << ", "
       << (forest ? "forest" : "null") << ", " << text_of(b5) << ", " << text_of(b6) << ")";
    return os.str();
}

} // namespace

// ---- device ----------------------------------------------------------------------

FITCC_DEVICE::FITCC_DEVICE(const DEV_DEVICE* device) : m_device(device)
{
    // The accessors below use m_device without testing it, so a null device has to be refused
    // here.
    if (!device) INTERNAL_FAIL("device != NULL", "HOST");
}
const DEV_BASIC_INFO* FITCC_DEVICE::get_basic_info() const { return m_device->get_basic_info(); }
const DYGR_DIE_INFO* FITCC_DEVICE::get_die_info() const { return m_device->get_die_info(); }
DEV_PART_ENUM FITCC_DEVICE::get_part() const { return m_device->get_basic_info()->get_part_enum(); }
int FITCC_DEVICE::get_nx() const { return m_device->get_die_info()->get_place_info()->get_nx(); }
int FITCC_DEVICE::get_ny() const { return m_device->get_die_info()->get_place_info()->get_ny(); }

std::vector<DEV_ELEMENT_ENUM> FITCC_DEVICE::get_compatible_element_enums(CDB_WYSIWYG_TYPE type) const
{
    switch (type) {
    // The relation is one-way: a combinational cell may sit on a LUTRAM site, but a LUTRAM atom
    // may not sit on an LCELL_COMB site. A type not listed gets an empty list, so the placement
    // check finds no match for it.
    case CDB_WYSIWYG_LCELL_COMB: return {DEV_ELEMENT_LCELL_COMB, DEV_ELEMENT_LUTRAM};
    case CDB_WYSIWYG_FF: return {DEV_ELEMENT_FF};
    case CDB_WYSIWYG_LUTRAM: return {DEV_ELEMENT_LUTRAM};
    case CDB_WYSIWYG_RAM: return {DEV_ELEMENT_RAM};
    case CDB_WYSIWYG_MAC: return {DEV_ELEMENT_DSP};
    case CDB_WYSIWYG_IO_PAD: return {DEV_ELEMENT_IO_PAD};
    case CDB_WYSIWYG_IO_IBUF: return {DEV_ELEMENT_IO_IBUF};
    case CDB_WYSIWYG_IO_OBUF: return {DEV_ELEMENT_IO_OBUF};
    case CDB_WYSIWYG_PLL: return {DEV_ELEMENT_PLL};
    case CDB_WYSIWYG_CLKBUF:
    case CDB_WYSIWYG_CLK_GATE: return {DEV_ELEMENT_CLKCTRL};
    case CDB_WYSIWYG_SECTOR_CLK_GATE: return {DEV_ELEMENT_SECTOR_CLKCTRL};
    default: return {};
    }
}

// Finds the kind of the site first, which also rejects coordinates off the grid and negative
// sub-locations, and then looks for that kind among those compatible with the atom type. A
// flip-flop with a nonzero mode must pass a second test against the site itself.
bool FITCC_DEVICE::can_atom_type_and_mode_be_placed_at_location(uint16_t type, int mode, int x, int y,
                                                                 int sub_location) const
{
    HOST::journal("FITCC_DEVICE::can_atom_type_and_mode_be_placed_at_location", type, mode, x, y, sub_location);
    const DYGR_PLACE_INFO* pi = m_device->get_die_info()->get_place_info();
    bool ok = false;
    const DEV_ELEMENT_ENUM kind = get_physical_location_type(x, y, sub_location);
    if (kind != DEV_ELEMENT_INVALID) {
        const CDB_WYSIWYG_TYPE wys = static_cast<CDB_WYSIWYG_TYPE>(type);
        std::vector<DEV_ELEMENT_ENUM> kinds = get_compatible_element_enums(wys);
        // Pipeline-register sites of LAB outputs are register sites too.
        if (wys == CDB_WYSIWYG_FF && mode == DEV_PHYS_IMPL_TEPI) kinds.push_back(DEV_ELEMENT_LAB_RE);
        ok = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        // Mode 0 skips this test, so a flip-flop without a mode fits a site of kind DEV_ELEMENT_FF
        // whatever its implementation. With mode DEV_PHYS_IMPL_TEPI the site must report that same
        // value. The gid is legal here, because an illegal one would have made kind
        // DEV_ELEMENT_INVALID.
        if (ok && wys == CDB_WYSIWYG_FF && mode != 0) {
            const DYGR_PLACE_BLOCK* site = pi->get_place_block(pi->get_gid(0, x, y, sub_location));
            ok = site && static_cast<int>(site->get_phys_impl_enum()) == mode;
        }
    }
    return HOST::answer("FITCC_DEVICE::can_atom_type_and_mode_be_placed_at_location", ok);
}

std::string FITCC_ENV::get_project_name() const { return m_cmp ? m_cmp->get_design_name() : std::string(); }

const DEV_PAD* FITCC_DEVICE::get_pad_from_location(int x, int y, int sub_location) const
{
    const DYGR_PLACE_INFO* pi = m_device->get_die_info()->get_place_info();
    // A pad is named by its own sub-location; -1 (a block without one)
    // names no pad.
    if (x < 0 || y < 0 || x >= pi->get_nx() || y >= pi->get_ny() || sub_location < 0) return nullptr;
    const uint32_t gid = pi->get_gid(0, x, y, sub_location);
    return gid == DEV_ILLEGAL_GLOBAL_ID ? nullptr : m_device->get_pad_info()->get_pad_by_global_id(gid);
}

DEV_ELEMENT_ENUM FITCC_DEVICE::get_physical_location_type(int x, int y, int sub_location) const
{
    const DYGR_PLACE_INFO* pi = m_device->get_die_info()->get_place_info();
    // Upper bounds are exclusive: with nx equal to 10, x = 9 is looked up and x = 10 gives
    // DEV_ELEMENT_INVALID. The test comes before get_gid, so place info is asked only about
    // coordinates on the grid.
    if (x < 0 || y < 0 || x >= pi->get_nx() || y >= pi->get_ny() || sub_location < 0) return DEV_ELEMENT_INVALID;
    const uint32_t gid = pi->get_gid(0, x, y, sub_location);
    return gid == DEV_ILLEGAL_GLOBAL_ID ? DEV_ELEMENT_INVALID : pi->get_element_type(gid);
}

// The caller owns the result; FITCC_ENV::get_device keeps it in m_device. Without a current device
// the result is null, and get_device then calls the factory again the next time it is asked.
FITCC_DEVICE* fsac_device_factory_fn(FITCC_ENV*)
{
    HOST::journal("fsac_device_factory_fn");
    const DEV_DEVICE* d = DMGR_UTILITY::get_current_device();
    return d ? new FITCC_DEVICE(d) : nullptr;
}

// ---- ECO state ---------------------------------------------------------------------

bool FITCC_ECO::is_eco_compile() const
{
    HOST::journal("FITCC_ECO::is_eco_compile");
    return HOST::answer("FITCC_ECO::is_eco_compile", false);
}

bool FITCC_ECO::eco_skip_trz() const
{
    HOST::journal("FITCC_ECO::eco_skip_trz");
    return HOST::answer("FITCC_ECO::eco_skip_trz", false);
}

// ---- timing utility ------------------------------------------------------------------

FITCC_TDC_UTILITY::FITCC_TDC_UTILITY(FITCC_ENV* env, std::string request, uint64_t cookie)
    : m_env(env), m_request(std::move(request)), m_cookie(cookie)
{
}

// ---- environment ---------------------------------------------------------------------

FITCC_ENV::FITCC_ENV(CMP_FACADE* cmp, int reserved, FITCC_DEVICE_FACTORY_FN device_factory)
    : m_cmp(cmp), m_device_factory(device_factory)
{
    HOST::journal("FITCC_ENV::FITCC_ENV", cmp ? "CMP_FACADE" : "null", reserved,
                  device_factory ? "device_factory" : "null");
    // s_env is a single pointer, so the previous environment must be destroyed before another is
    // constructed.
    if (s_env) INTERNAL_FAIL("FITCC_ENV::s_env == NULL", "HOST");
    if (reserved != 0) INTERNAL_FAIL("reserved == 0", "HOST");
    // The facade, the current device and the environment hold one part:
    // an environment on another part than the current device would answer
    // for one device and place on another.
    if (cmp) {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
        if (!info || info->get_part_enum() != cmp->get_part())
            INTERNAL_FAIL("cmp->get_part() == DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum()",
                          "HOST");
    }
    m_family = cmp ? static_cast<int>(cmp->get_device_family()) : 0;
    // The design object is made only if a design is loaded at this moment. While m_design is
    // empty, get_chip_db_entry answers null, and with it the netlist, timing and atom modification
    // requests.
    if (YHD_ROOT::get()->get_design("")) m_design.reset(new FITCC_DESIGN(this));
    s_env = this;
}

FITCC_ENV::~FITCC_ENV()
{
    HOST::journal("FITCC_ENV::~FITCC_ENV");
    if (s_env == this) s_env = nullptr;
    // The binary-level pointer may refer to this object as well, and would dangle if it were left
    // set. A pointer to some other environment is not touched.
    if (fsac_bin_get_env() == this) fsac_bin_set_env(nullptr);
    // Hints still held are the environment's own; other slots are borrowed.
    delete m_hints;
    m_hints = nullptr;
    m_hints_base = nullptr;
}

YHD_DESIGN* FITCC_ENV::get_yhd_design() const { return YHD_ROOT::get()->get_design(""); }

CDB_CHIP_DB_ENTRY* FITCC_ENV::get_chip_db_entry() const
{
    // Asked each time, so the environment never holds on to a design the
    // host has replaced.
    YHD_DESIGN* d = m_design ? get_yhd_design() : nullptr;
    return d ? d->get_state().get_chip_db_entry() : nullptr;
}

CDB_ATOM_NETLIST* FITCC_ENV::get_atom_netlist() const
{
    CDB_CHIP_DB_ENTRY* e = get_chip_db_entry();
    return e ? e->get_atom_netlist() : nullptr;
}

int FITCC_ENV::get_base_family_code() const
{
    // Zero stands for an environment without a facade. The current device then supplies the
    // family, and the result stays 0 if there is no device either.
    if (m_family != 0) return m_family;
    const DEV_DEVICE* d = DMGR_UTILITY::get_current_device();
    return d ? static_cast<int>(d->get_basic_info()->get_family_enum()) : 0;
}

FITCC_DEVICE* FITCC_ENV::get_device()
{
    // The device is made on first use and then kept, so setting another factory has no effect once
    // a device exists.
    if (!m_device && m_device_factory) m_device.reset(m_device_factory(this));
    return m_device.get();
}

// ---- slots -----------------------------------------------------------------------------

void FITCC_ENV::set_atom_dup_util(FITCC_ATOM_DUP_UTILITY* util)
{
    HOST::journal("FITCC_ENV::set_atom_dup_util", util ? util->get_interface_kind() : std::string("null"));
    m_atom_dup = util;
    // This second pointer is the one forget_interface_object compares with. The two must change
    // together, or a slot would outlive the object it points to.
    m_atom_dup_base = util;
}

void FITCC_ENV::set_lut_ram_conversion_util(FSAC_LUT_RAM_CONVERSION_UTIL* util)
{
    HOST::journal("FITCC_ENV::set_lut_ram_conversion_util", util ? util->get_interface_kind() : std::string("null"));
    m_lut_ram_conversion = util;
    m_lut_ram_conversion_base = util;
}

void FITCC_ENV::set_fitcc_device_factory_fn(FITCC_DEVICE_FACTORY_FN fn)
{
    HOST::journal("FITCC_ENV::set_fitcc_device_factory_fn", fn ? "device_factory" : "null");
    m_device_factory = fn;
}

void FITCC_ENV::set_register_packing_hints_for_trz(FITCC_REGISTER_PACKING_HINTS_FOR_TRZ* hints)
{
    HOST::journal("FITCC_ENV::set_register_packing_hints_for_trz", hints ? "FITCC_REGISTER_PACKING_HINTS_FOR_TRZ" : "null");
    // The environment owns the hints it holds, so replacing them frees the old ones. The
    // comparison matters when the same pointer is set twice: without it, the object about to be
    // stored would be deleted first.
    if (m_hints && m_hints != hints) free_register_packing_hints_for_trz();
    m_hints = hints;
    m_hints_base = hints;
}

void FITCC_ENV::free_register_packing_hints_for_trz()
{
    HOST::journal("FITCC_ENV::free_register_packing_hints_for_trz");
    // The slots are emptied before the delete, so code reached from the hints' destructor finds
    // null there and not a pointer to an object being destroyed.
    FITCC_REGISTER_PACKING_HINTS_FOR_TRZ* h = m_hints;
    m_hints = nullptr;
    m_hints_base = nullptr;
    delete h;
}

// Empties the slots that point to the object without deleting it. For the hints this also gives up
// ownership, so the destructor of the environment no longer frees them.
void FITCC_ENV::forget_interface_object(const FMAIN_INTERFACE_OBJECT* object)
{
    if (!object) return;
    if (m_atom_dup_base == object) m_atom_dup = nullptr, m_atom_dup_base = nullptr;
    if (m_lut_ram_conversion_base == object) m_lut_ram_conversion = nullptr, m_lut_ram_conversion_base = nullptr;
    if (m_hints_base == object) m_hints = nullptr, m_hints_base = nullptr;
}

bool FITCC_ENV::clear_and_reload_perimark_constraints()
{
    HOST::journal("FITCC_ENV::clear_and_reload_perimark_constraints");
    return HOST::verdict("FITCC_ENV::clear_and_reload_perimark_constraints", true);
}

// ---- timing -----------------------------------------------------------------------------

bool FITCC_ENV::tdc_is_on() const
{
    HOST::journal("FITCC_ENV::tdc_is_on");
    return HOST::answer("FITCC_ENV::tdc_is_on", true);
}

FITCC_TDC_UTILITY* FITCC_ENV::get_tdc_utility_or_create_if_necessary(int request_type, int invoke_mode,
                                                                      int timing_models, bool b1, bool b2, bool b3,
                                                                      bool b4, const FOREST* forest, bool b5, bool b6)
{
    FITCC_TDC_UTILITY* util = request_tdc(
        request_line(request_type, invoke_mode, std::to_string(timing_models), b1, b2, b3, b4, forest, b5, b6),
        invoke_mode);
    // The retimer mode follows a request only when that request yielded a utility; a refused one
    // leaves it alone.
    if (util) HOST::tdc_retimer_mode_after_request(*this, request_type);
    return util;
}

FITCC_TDC_UTILITY* FITCC_ENV::get_tdc_utility_or_create_if_necessary(int request_type, int invoke_mode,
                                                                      const std::vector<TDB_TIMING_MODEL>& models,
                                                                      bool b1, bool b2, bool b3, bool b4,
                                                                      const FOREST* forest, bool b5, bool b6)
{
    std::string list = "[";
    // Models are separated by a single space, so two of them print as "[a b]" and an empty vector
    // prints as "[]".
    for (size_t i = 0; i < models.size(); ++i) list += (i ? " " : "") + models[i].get_debug_string();
    list += "]";
    FITCC_TDC_UTILITY* util =
        request_tdc(request_line(request_type, invoke_mode, list, b1, b2, b3, b4, forest, b5, b6), invoke_mode);
    if (util) HOST::tdc_retimer_mode_after_request(*this, request_type);
    return util;
}

// A timing utility needs a timing netlist: one is built, with the routing
// found so far (placement estimates before routing), when none of this
// netlist is in memory. One in memory is left as it is while the atoms are
// as it was made from (the flow decides when it is rebuilt, read or
// written); after atom edits it is rebuilt, since its nodes may name
// atoms that are gone.
void FITCC_ENV::build_timing_netlist(CDB_ATOM_NETLIST* netlist)
{
    TDB_MANAGER& manager = HOST::tdb_manager();
    // Both conditions are needed. A timing netlist made from another atom netlist does not count
    // as present, so that case falls through to a full build from the current one.
    if (manager.is_tdb_netlist_in_memory() && manager.get_build_input().netlist == netlist) {
        if (manager.get_built_atom_cookie() != netlist->get_cookie()) manager.rebuild_tdb_netlist();
        return;
    }
    // Tests reach the flow's branches for a compile without timing data.
    if (HOST::injected("FITCC_ENV::build_timing_netlist")) return;
    const CDB_CHIP_DB_ENTRY* entry = get_chip_db_entry();
    FITCC_DEVICE* device = get_device();
    const CDB_RE_ROUTING* routing = entry ? entry->get_routing() : nullptr;
    const DEV_DEVICE* dev = device ? device->get_dev_device() : nullptr;
    const HOST::DESIGN_DATA* design = HOST::current_design();
    TDB_BUILD_INPUT input;
    // The design's clock definitions apply to its own netlist only, so its build input is used
    // just when it holds this very netlist. Otherwise the input carries netlist, routing and
    // device alone.
    if (design && design->netlist.get() == netlist) {
        input = HOST::tdb_build_input_for_design(*design, routing, dev);
    } else {
        input.netlist = netlist;
        input.routing = routing;
        input.device = dev;
    }
    manager.build_tdb_netlist(input);
}

// Common path of both public overloads. It returns null when the request is refused, when timing
// is off or when there is no netlist. Otherwise it returns the existing utility unchanged or
// renews it and brings the timing netlist up to date.
FITCC_TDC_UTILITY* FITCC_ENV::request_tdc(const std::string& line, int invoke_mode)
{
    HOST::journal_line(line);
    if (!HOST::verdict("FITCC_ENV::get_tdc_utility_or_create_if_necessary", true)) return nullptr;
    if (!HOST::answer("FITCC_ENV::tdc_is_on", true)) return nullptr;
    CDB_ATOM_NETLIST* netlist = get_atom_netlist();
    if (!netlist) return nullptr;
    const bool full = m_full_rebuild_required;
    // The flag is used up only after the early returns above, so a request that ends in null
    // leaves the full rebuild pending for the next one.
    m_full_rebuild_required = false;
    // Only mode 2 accepts the utility as it is. If utility and netlist both carry cookie 7 and
    // nothing was marked stale, mode 2 returns here, while another mode goes on to renew the
    // utility even though the cookies agree.
    if (!full && invoke_mode == 2 && tdc_utility_reflects_atom_netlist_exactly()) return m_tdc.get();
    // An unchanged cookie would make build_timing_netlist keep what is in memory. Deleting it
    // first forces a new build.
    if (full) HOST::tdb_manager().delete_tdb_netlist_in_memory();
    // An existing utility is updated in place, so pointers from earlier requests stay valid across
    // a renewal. Its request text and cookie then describe the latest request.
    if (m_tdc) {
        m_tdc->m_request = line;
        m_tdc->m_cookie = netlist->get_cookie();
        ++m_tdc->m_builds;
    } else {
        m_tdc.reset(new FITCC_TDC_UTILITY(this, line, netlist->get_cookie()));
    }
    // The renewal takes in the edits reported so far, so the stale mark and the list of modified
    // ids start afresh.
    m_tdc_stale = false;
    m_modified_ids.clear();
    build_timing_netlist(netlist);
    HOST::pti_write_design_dump_if_requested();
    return m_tdc.get();
}

bool FITCC_ENV::tdc_utility_reflects_atom_netlist_exactly() const
{
    // Two signs of change are checked. The stale mark records edits announced through
    // indicate_that_atom_netlist_is_modified, and the cookie comparison catches a netlist whose
    // cookie differs from the one stored at the last renewal. No utility or no netlist counts as
    // no match.
    if (!m_tdc || m_tdc_stale) return false;
    CDB_ATOM_NETLIST* netlist = get_atom_netlist();
    return netlist && netlist->get_cookie() == m_tdc->get_cookie();
}

// Pointers to the utility handed out earlier are invalid after this call. The timing netlist in
// the TDB manager stays, so the next request can use it again if the atoms have not changed.
void FITCC_ENV::delete_tdc_utility_completely()
{
    HOST::journal("FITCC_ENV::delete_tdc_utility_completely");
    m_tdc.reset();
    m_tdc_stale = false;
}

// ---- netlist changes and progress --------------------------------------------------------

void FITCC_ENV::indicate_that_atom_netlist_is_modified()
{
    HOST::journal("FITCC_ENV::indicate_that_atom_netlist_is_modified");
    m_tdc_stale = true;
}

void FITCC_ENV::indicate_that_atom_netlist_is_modified(uint32_t atom_id, bool b1, bool b2)
{
    HOST::journal("FITCC_ENV::indicate_that_atom_netlist_is_modified", atom_id, b1, b2);
    m_tdc_stale = true;
    // Ids are appended as they arrive, so an atom reported twice is listed twice until the next
    // renewal clears the list. The overload without an id marks the utility stale but adds nothing
    // here.
    m_modified_ids.push_back(atom_id);
}

void FITCC_ENV::report_fitter_status(int percent, FITTER_STAGE stage)
{
    HOST::journal("FITCC_ENV::report_fitter_status", percent, static_cast<int>(stage));
    // The status is stored before the notification, so a listener that reads it back from the
    // environment gets the new values.
    m_status_percent = percent;
    m_status_stage = static_cast<int>(stage);
    HOST::notify_fitter_status(percent, static_cast<int>(stage));
}

AMM_ATOM_MOD_UTILITY* FITCC_ENV::create_atom_mod_utility_for_algorithm(int algorithm, FITCC_RDB_TABLE* table)
{
    HOST::journal("FITCC_ENV::create_atom_mod_utility_for_algorithm", algorithm, table ? "table" : "null");
    if (!HOST::verdict("FITCC_ENV::create_atom_mod_utility_for_algorithm", true)) return nullptr;
    CDB_ATOM_NETLIST* netlist = get_atom_netlist();
    // Each call makes a new object that the environment does not keep, in contrast to
    // get_algorithm_independent_amu, which caches its own.
    return netlist ? new AMM_ATOM_MOD_UTILITY(netlist, algorithm, this) : nullptr;
}

AMM_ATOM_MOD_UTILITY* FITCC_ENV::get_algorithm_independent_amu()
{
    HOST::journal("FITCC_ENV::get_algorithm_independent_amu");
    CDB_ATOM_NETLIST* netlist = get_atom_netlist();
    if (!netlist) return nullptr;
    // The cached utility is tied to the netlist it was made for. When the design's netlist is a
    // different object, a new utility takes its place and the environment drops its share in the
    // old one, so callers should ask again and not store the raw pointer.
    if (!m_independent_amu || m_independent_amu->get_netlist() != netlist)
        m_independent_amu = std::make_shared<AMM_ATOM_MOD_UTILITY>(netlist, ALGORITHM_INDEPENDENT);
    return m_independent_amu.get();
}

bool FITCC_TDC_UTILITY::perform_quick_timing_analysis(bool flag)
{
    HOST::journal("FITCC_TDC_UTILITY::perform_quick_timing_analysis", flag);
    // The argument chooses the analysis: false here, true in perform_quick_min_timing_analysis.
    return sta_perform_quick_timing_analysis(false);
}

bool FITCC_TDC_UTILITY::get_had_tdc_init_errors() const
{
    const TDB_NETLIST* netlist = HOST::tdb_manager().get_tdb_netlist();
    // A missing timing netlist is what counts as an initialization error. This covers a request
    // for which build_timing_netlist returned without building one, where a utility exists but has
    // no timing data behind it.
    const bool errors = HOST::answer("FITCC_TDC_UTILITY::get_had_tdc_init_errors", netlist == nullptr);
    HOST::journal("FITCC_TDC_UTILITY::get_had_tdc_init_errors", errors);
    return errors;
}

bool FITCC_TDC_UTILITY::perform_quick_min_timing_analysis()
{
    HOST::journal("FITCC_TDC_UTILITY::perform_quick_min_timing_analysis");
    return sta_perform_quick_timing_analysis(true);
}

const FMAIN_XACTO_REGION_LIST* FITCC_ENV::get_xacto_region_list() const
{
    return m_design ? m_design->get_xacto_region_list() : nullptr;
}

// ---- stand-alone environment ---------------------------------------------------------

namespace {
// Never freed: the host keeps them to the end of the process.
struct FAKE_ENVIRONMENT {
    CMP_FACADE* cmp = nullptr;
    // Stays null when another environment was already live while the facade was being made, since
    // the FITCC_ENV constructor refuses a second one.
    FITCC_ENV* env = nullptr;
};
FAKE_ENVIRONMENT s_fake;
} // namespace

// Gives back a facade for the named part, along with a current device of that part and, if none is
// live, an environment. A null name is treated as an empty one, and an invalid part gives null
// before anything held in s_fake is touched.
CMP_FACADE* ycu_create_fake_fitter_environment(const char* part_name)
{
    HOST::journal("ycu_create_fake_fitter_environment", part_name ? part_name : "");
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string(part_name ? part_name : "");
    if (HOST::injected("ycu_create_fake_fitter_environment") || !dstr_is_valid_dev_part_enum(part)) return nullptr;
    // Asking again for the same part returns the same facade. Asking for another part deletes it,
    // so pointers from earlier calls must not be used after that.
    if (s_fake.cmp && s_fake.cmp->get_part() == part) return s_fake.cmp;
    // The environment goes before the facade because it holds a pointer to it. Its destructor also
    // clears s_env, which allows a new environment to be made below.
    if (s_fake.env) {
        delete s_fake.env;
        s_fake.env = nullptr;
    }
    delete s_fake.cmp;
    s_fake.cmp = nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // The device has to be switched before the environment is constructed, because the FITCC_ENV
    // constructor fails if the facade and the current device name different parts.
    if (!device || device->get_basic_info()->get_part_enum() != part) DMGR_UTILITY::create_device(part);
    s_fake.cmp = new CMP_FACADE(part);
    if (!FITCC_ENV::s_env) s_fake.env = new FITCC_ENV(s_fake.cmp, 0, fsac_device_factory_fn);
    return s_fake.cmp;
}
