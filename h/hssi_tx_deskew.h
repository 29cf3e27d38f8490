#pragma once
// The host's transmitter deskew operations of the high-speed serial
// interfaces: the KD variant works on the chip database entry and the
// atom netlist, the KF variant on the atom netlist.
//
// init() answers whether there is anything to deskew: the stand-in's atom
// kinds have no serial transmitters, so it answers false; fault injection
// flips it under "HSSI_KD_TX_DESKEW_OP::init" / "HSSI_KF_TX_DESKEW_OP::init".
// work() after a successful init() is a recorded step with a verdict
// (injectable under "<CLASS>::work"); without init() it fails.
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;
class CDB_ATOM_NETLIST;

class HOST_API HSSI_KD_TX_DESKEW_OP {
public:
    HSSI_KD_TX_DESKEW_OP(CDB_CHIP_DB_ENTRY* entry, CDB_ATOM_NETLIST* netlist);
    ~HSSI_KD_TX_DESKEW_OP();
    HSSI_KD_TX_DESKEW_OP(const HSSI_KD_TX_DESKEW_OP&) = delete;
    HSSI_KD_TX_DESKEW_OP& operator=(const HSSI_KD_TX_DESKEW_OP&) = delete;
    bool init();
    bool work();

private:
    CDB_CHIP_DB_ENTRY* m_entry;
    CDB_ATOM_NETLIST* m_netlist;
    bool m_initialized = false;
};

class HOST_API HSSI_KF_TX_DESKEW_OP {
public:
    explicit HSSI_KF_TX_DESKEW_OP(CDB_ATOM_NETLIST* netlist);
    ~HSSI_KF_TX_DESKEW_OP();
    HSSI_KF_TX_DESKEW_OP(const HSSI_KF_TX_DESKEW_OP&) = delete;
    HSSI_KF_TX_DESKEW_OP& operator=(const HSSI_KF_TX_DESKEW_OP&) = delete;
    bool init();
    bool work();

private:
    CDB_ATOM_NETLIST* m_netlist;
    bool m_initialized = false;
};
