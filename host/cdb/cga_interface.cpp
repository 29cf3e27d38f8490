// The atom-parameter interface: parameters stored with each atom, keyed by
// kind and enum. The mode parameter (enum 71) is the atom's mode itself. A
// multiply block answers the parameters the flow reads by number even when
// none is stored (cdb_mac_model.h).
#include <cstring>
#include "cdb/cdb_mac_model.h"
#include "cdb_atom_mutator.h"
#include "cga_interface.h"
#include "gen/host_journal.h"

namespace {

// Reads and writes typed parameters on atoms through two shared helpers, read and write, which the
// typed getters and setters wrap. A getter fetches a CDB_ATOM_PARAM_VALUE and takes its number or
// text; a setter packs its argument into one and passes it on. The enum parameter
// CGA_ENUM_PHYS_IMPL skips the stored parameters in both directions and goes to the atom's mode.
// One interface object, held in s_interface, is created on first demand and shared by later
// callers.
CGA_INTERFACE* s_interface = nullptr;

// Looks in order at the mode, the stored parameters and the multiply-block defaults, so a stored
// value wins over a default. On false, out is untouched, and callers must test the result before
// using it.
bool read(const CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param, CDB_ATOM_PARAM_VALUE* out)
{
    if (!atom) return false;
    if (kind == CGA_PARAM_KIND::ENUM && param == CGA_ENUM_PHYS_IMPL) {
        out->number = atom->get_mode();
        // Clearing the text keeps a reused out from carrying an earlier string.
        out->text.clear();
        return true;
    }
    auto it = atom->get_parameters().find(CDB_ATOM_NODE::PARAM_KEY(static_cast<uint8_t>(kind), param));
    if (it == atom->get_parameters().end()) {
        int64_t v = 0;
        // The defaults are asked only for a multiply block; other atoms without a stored value
        // answer false.
        if (!atom->is_mac() || !HOST::cdb_mac_parameter_default(kind, param, &v)) return false;
        out->number = v;
        out->text.clear();
        return true;
    }
    *out = it->second;
    return true;
}

// The attempt is journaled before it is judged, so refused writes are recorded too, with id 0 for
// a null atom. The answer of HOST::verdict decides whether the write goes on.
bool write(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param, const CDB_ATOM_PARAM_VALUE& value)
{
    HOST::journal("cga_set_data", atom ? atom->get_id() : 0, cga_param_kind_name(kind), param, value.number);
    if (!HOST::verdict("cga_set_data", atom != nullptr && atom->is_modifiable())) return false;
    // Must mirror the same test in read: a mode kept in the parameter map would never be seen,
    // because read answers from get_mode first.
    if (kind == CGA_PARAM_KIND::ENUM && param == CGA_ENUM_PHYS_IMPL) {
        CDB_ATOM_MUTATOR::set_mode(atom, static_cast<DEV_PHYS_IMPL_ENUM>(value.number));
        return true;
    }
    CDB_ATOM_MUTATOR::set_parameter(atom, kind, param, &value);
    return true;
}

// The int64_t argument holds the full uint32_t and int32_t ranges, so 4294967295 from
// set_uint_data does not turn negative on the way in.
CDB_ATOM_PARAM_VALUE number(int64_t n)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = n;
    return v;
}

// Indexed by the numeric value of CGA_PARAM_KIND, so the order must follow that enum.
const char* const s_kind_names[] = {"uint", "int", "enum", "bool", "string", "time", "hdbid"};

} // namespace

CGA_INTERFACE::~CGA_INTERFACE() = default;

// Leaves value untouched when nothing is found, as the other typed getters do. A wider number is
// cut to its low 32 bits: 4294967297 reads as 1.
bool CGA_INTERFACE::get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM param, uint32_t* value) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::UINT, param, &v)) return false;
    *value = static_cast<uint32_t>(v.number);
    return true;
}
bool CGA_INTERFACE::get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM param, int32_t* value) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::INT, param, &v)) return false;
    *value = static_cast<int32_t>(v.number);
    return true;
}
bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, int32_t* value) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::ENUM, param, &v)) return false;
    *value = static_cast<int32_t>(v.number);
    return true;
}
// Any non-zero number reads as true, so a value written through set_data need not be exactly 1.
bool CGA_INTERFACE::get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM param, bool* value) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::BOOL, param, &v)) return false;
    *value = v.number != 0;
    return true;
}
bool CGA_INTERFACE::get_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM param, std::string* value) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::STRING, param, &v)) return false;
    *value = v.text;
    return true;
}
// The number is passed on without the 32-bit narrowing of the integer getters.
bool CGA_INTERFACE::get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param, int64_t* value_ps) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::TIME, param, &v)) return false;
    *value_ps = v.number;
    return true;
}
bool CGA_INTERFACE::get_hdbid_data(const CDB_ATOM_NODE* atom, CGA_HDBID_DATA_ENUM param, uint32_t* value) const
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, CGA_PARAM_KIND::HDBID, param, &v)) return false;
    *value = static_cast<uint32_t>(v.number);
    return true;
}

bool CGA_INTERFACE::set_uint_data(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM param, uint32_t value)
{
    return write(atom, CGA_PARAM_KIND::UINT, param, number(value));
}
bool CGA_INTERFACE::set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM param, int32_t value)
{
    return write(atom, CGA_PARAM_KIND::INT, param, number(value));
}
bool CGA_INTERFACE::set_enum_data(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, int32_t value)
{
    return write(atom, CGA_PARAM_KIND::ENUM, param, number(value));
}
bool CGA_INTERFACE::set_bool_data(CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM param, bool value)
{
    return write(atom, CGA_PARAM_KIND::BOOL, param, number(value ? 1 : 0));
}
// Fills in just the text; the number keeps its default, and that number is what write journals.
bool CGA_INTERFACE::set_string_data(CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM param, const std::string& value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.text = value;
    return write(atom, CGA_PARAM_KIND::STRING, param, v);
}
bool CGA_INTERFACE::set_time_data(CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param, int64_t value_ps)
{
    return write(atom, CGA_PARAM_KIND::TIME, param, number(value_ps));
}
bool CGA_INTERFACE::set_hdbid_data(CDB_ATOM_NODE* atom, CGA_HDBID_DATA_ENUM param, uint32_t value)
{
    return write(atom, CGA_PARAM_KIND::HDBID, param, number(value));
}
// A null atom already fails in read, which keeps is_modifiable from being called on a null
// pointer. The null value passed to set_parameter is what sets erasing apart from write.
bool CGA_INTERFACE::erase_data(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param)
{
    CDB_ATOM_PARAM_VALUE v;
    if (!read(atom, kind, param, &v) || !atom->is_modifiable()) return false;
    CDB_ATOM_MUTATOR::set_parameter(atom, kind, param, nullptr);
    return true;
}
bool CGA_INTERFACE::get_data(const CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param,
                             CDB_ATOM_PARAM_VALUE* value) const
{
    return read(atom, kind, param, value);
}
bool CGA_INTERFACE::set_data(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param, const CDB_ATOM_PARAM_VALUE& value)
{
    return write(atom, kind, param, value);
}

// The family is journaled but does not choose the interface. A repeated call keeps the existing
// object, so pointers handed out earlier stay valid.
void cga_init_for(int family)
{
    HOST::journal("cga_init_for", family);
    if (!s_interface) s_interface = new CGA_INTERFACE();
}

// Works without a prior cga_init_for and does not answer null. The object belongs to s_interface,
// so callers must not delete it.
CGA_INTERFACE* cga_current_interface()
{
    if (!s_interface) s_interface = new CGA_INTERFACE();
    return s_interface;
}

// One upper bound is enough on an unsigned value: 0 to 6 index the table, 7 and above give
// "unknown".
const char* cga_param_kind_name(CGA_PARAM_KIND kind)
{
    unsigned k = static_cast<unsigned>(kind);
    return k < sizeof s_kind_names / sizeof s_kind_names[0] ? s_kind_names[k] : "unknown";
}

// The match is exact and case-sensitive: "bool" gives kind 3, "Bool" gives false and leaves kind
// untouched.
bool cga_param_kind_from_name(const std::string& text, CGA_PARAM_KIND* kind)
{
    for (unsigned k = 0; k < sizeof s_kind_names / sizeof s_kind_names[0]; ++k)
        if (text == s_kind_names[k]) {
            *kind = static_cast<CGA_PARAM_KIND>(k);
            return true;
        }
    return false;
}
