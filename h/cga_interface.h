#pragma once
// The atom-parameter interface: reads and writes atom parameters by enum.
// Each kind (unsigned, integer, enumeration, boolean, string, time, HDB id)
// has its own enum space. Reads answer whether the atom has the parameter
// and leave the out value untouched when it has not. Writes go through
// the netlist mutators, so an undo restores them.
#include <cstdint>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "ytl_enum_sys.h"

class HOST_API CGA_INTERFACE {
public:
    virtual ~CGA_INTERFACE();

    bool get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM param, uint32_t* value) const;
    bool get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM param, int32_t* value) const;
    bool get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, int32_t* value) const;
    template <class E>
    bool get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, YTL_ENUM_TYPE<E>* value) const
    {
        int32_t v = 0;
        if (!get_enum_data(atom, param, &v)) return false;
        value->set_int(v);
        return true;
    }
    bool get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM param, bool* value) const;
    bool get_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM param, std::string* value) const;
    // Time parameters in picoseconds.
    bool get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param, int64_t* value_ps) const;
    bool get_hdbid_data(const CDB_ATOM_NODE* atom, CGA_HDBID_DATA_ENUM param, uint32_t* value) const;

    // Writes answer false for a null atom or an atom that may not change.
    bool set_uint_data(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM param, uint32_t value);
    bool set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM param, int32_t value);
    bool set_enum_data(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, int32_t value);
    bool set_bool_data(CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM param, bool value);
    bool set_string_data(CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM param, const std::string& value);
    bool set_time_data(CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param, int64_t value_ps);
    bool set_hdbid_data(CDB_ATOM_NODE* atom, CGA_HDBID_DATA_ENUM param, uint32_t value);
    // Removes a parameter; answers whether it was there.
    bool erase_data(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param);

    // Generic form used by loaders and dumps.
    bool get_data(const CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param, CDB_ATOM_PARAM_VALUE* value) const;
    bool set_data(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param, const CDB_ATOM_PARAM_VALUE& value);
};

// Selects the interface for a family (the stand-in has one for all).
HOST_API void cga_init_for(int family);
// The current interface; never null in the stand-in.
HOST_API CGA_INTERFACE* cga_current_interface();
// Text name of a parameter kind ("uint", "int", "enum", "bool", "string",
// "time", "hdbid"), and back (false for an unknown text).
HOST_API const char* cga_param_kind_name(CGA_PARAM_KIND kind);
HOST_API bool cga_param_kind_from_name(const std::string& text, CGA_PARAM_KIND* kind);
