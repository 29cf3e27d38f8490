// Location constraints leaving the fitter: written back to the design's
// assignments, dumped to a file, and placed on the device.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "hdb_option.h"

namespace {

// Turns the fitter's pairs of atom id and site into names and, in the other direction, coordinates
// into a placed atom. Both FITCC_DESIGN methods read the constraints on first use, refresh the id
// lookup with index_atoms, and then resolve each pair to a hierarchical path and a site name. The
// FITCC_DEVICE method finds a global id from coordinates and sets it on the atom. A site name is
// empty when the device, die or block is not found.
std::string site_name(uint32_t gid)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const DYGR_PLACE_BLOCK* block = die ? die->get_place_info()->get_place_block(gid) : nullptr;
    return block ? block->get_name() : std::string();
}

// A file name reduced to characters that stay inside one folder.
std::string safe_name(const std::string& name)
{
    std::string s;
    // Path separators become underscores, so "a/b.txt" gives "a_b.txt". The cast is needed because
    // std::isalnum is undefined for negative char values.
    for (char c : name) s += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_';
    // A name made only of dots can mean a folder, so ".." becomes "_..", and an empty name becomes
    // "_".
    if (s.empty() || s.find_first_not_of('.') == std::string::npos) s = "_" + s;
    return s;
}

} // namespace

void FITCC_DESIGN::write_user_location_constraints_to_db()
{
    if (!m_constraints_read) read_constraints();
    index_atoms();
    int written = 0;
    for (const auto& c : m_constraints) {
        auto it = m_by_id.find(c.first);
        if (it == m_by_id.end()) continue;
        const std::string atom = it->second->get_string_hpath();
        const std::string location = site_name(c.second.get_gid());
        if (atom.empty() || location.empty()) continue;
        const HDB_OPTION* o = HDB_LOCATION_OPTION::get_option(atom, true);
        // An assignment that already holds this location is left alone, so the count covers only
        // assignments that were really set.
        if (o != nullptr && o->get_value_str() == location) continue;
        if (HOST::assignment_set_instance(atom, "NODE_LOCATION", location)) ++written;
    }
    HOST::journal("FITCC_DESIGN::write_user_location_constraints_to_db", written);
}

bool FITCC_DESIGN::dump_user_location_constraints(const std::string& file_name)
{
    if (!m_constraints_read) read_constraints();
    index_atoms();
    std::vector<std::string> lines;
    for (const auto& c : m_constraints) {
        auto it = m_by_id.find(c.first);
        // Unlike the write-back, an entry whose site has no name still gets a line, which then
        // ends after the path and a space.
        if (it != m_by_id.end()) lines.push_back(it->second->get_string_hpath() + " " + site_name(c.second.get_gid()));
    }
    std::sort(lines.begin(), lines.end());
    const std::filesystem::path folder(gen_get_project_output_directory());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / safe_name(file_name));
    for (const std::string& l : lines) out << l << '\n';
    // Closing before the test flushes the buffer, so the stream state covers late write errors as
    // well as a failed open.
    out.close();
    const bool ok = HOST::verdict("FITCC_DESIGN::dump_user_location_constraints", static_cast<bool>(out));
    HOST::journal("FITCC_DESIGN::dump_user_location_constraints", file_name, ok);
    return ok;
}

bool FITCC_DEVICE::place_atom_at_sub_location(int x, int y, int sub_location, uint32_t atom_id)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    FITCC_DESIGN* design = env ? env->get_design() : nullptr;
    CDB_ATOM_NODE* atom = design ? design->get_cdb_atom_node(atom_id) : nullptr;
    const DYGR_DIE_INFO* die = get_die_info();
    // A site is named by its sub-location; -1 (the block as a whole) is no site.
    const uint32_t gid =
        die && sub_location >= 0 ? die->get_place_info()->get_gid(0, x, y, sub_location) : DEV_ILLEGAL_GLOBAL_ID;
    // The null test must come first, since is_modifiable is called on the atom. A legal gid also
    // implies that die is set, which the element lookup below relies on.
    bool ok = atom != nullptr && gid != DEV_ILLEGAL_GLOBAL_ID && atom->is_modifiable();
    ok = HOST::verdict("FITCC_DEVICE::place_atom_at_sub_location", ok);
    if (ok) {
        const DEV_ELEMENT_ENUM element = die->get_place_info()->get_element_type(gid);
        CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(element), gid);
    }
    HOST::journal("FITCC_DEVICE::place_atom_at_sub_location", x, y, sub_location, atom_id, ok);
    return ok;
}
