#pragma once
// The compile's databases by design name space: the chip database entry
// of the design whose instance names live in a name space.
//
// In the stand-in one design is loaded at a time: the name space of the
// loaded design (CMP_FACADE::get_design_namespace) gives its entries,
// any other name space (null included) gives none. Journal:
// "CDB_CMP_ENTRY::get_db_entries(found)".
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;
class HDB_NAMESPACE;

class HOST_API CDB_DB_ENTRIES {
public:
    explicit CDB_DB_ENTRIES(CDB_CHIP_DB_ENTRY* entry) : m_entry(entry) {}
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const { return m_entry; }

private:
    CDB_CHIP_DB_ENTRY* m_entry;
};

class HOST_API CDB_CMP_ENTRY {
public:
    // The entries of the design of a name space, or null. The answer lives
    // until the design is closed.
    static CDB_DB_ENTRIES* get_db_entries(HDB_NAMESPACE* ns);
};
