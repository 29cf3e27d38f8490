#pragma once
// The logic-cell converter of the register-rich families: turns logic
// cells into logic-module cells where the device has them. The stand-in's
// devices have no logic-module cells, so a conversion finds nothing to
// convert; it checks what it is given, journals
// "LALE_ATOM_CONVERTER_KD::<op>(...)" and can be failed by name.
#include "cdb_chip_db_entry.h"
#include "host_api.h"

class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_NETLIST;
class DEV_DEVICE;

class HOST_API LALE_ATOM_CONVERTER_KD {
public:
    // The converter edits through `amu` (not owned).
    LALE_ATOM_CONVERTER_KD(const DEV_DEVICE* device, AMM_ATOM_MOD_UTILITY* amu);
    virtual ~LALE_ATOM_CONVERTER_KD();
    LALE_ATOM_CONVERTER_KD(const LALE_ATOM_CONVERTER_KD&) = delete;
    LALE_ATOM_CONVERTER_KD& operator=(const LALE_ATOM_CONVERTER_KD&) = delete;

    // Converts the cells of a modifiable netlist whose routing is the
    // network. False for a netlist that may not change; answers through
    // `converted` (when given) how many cells were converted.
    virtual bool convert(CDB_ATOM_NETLIST* netlist, CDB_CHIP_DB_ENTRY::NETWORK* network, int* converted = nullptr);

private:
    const DEV_DEVICE* m_device;
    AMM_ATOM_MOD_UTILITY* m_amu;
};
