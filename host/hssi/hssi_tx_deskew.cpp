// Transmitter deskew of the serial interfaces. The stand-in's netlists
// hold no serial transmitters, so there is nothing to deskew unless a test
// flips init().
#include "hssi_tx_deskew.h"
#include "gen/host_journal.h"

HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP(CDB_CHIP_DB_ENTRY* entry, CDB_ATOM_NETLIST* netlist)
    : m_entry(entry), m_netlist(netlist)
{
    HOST::journal("HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP", entry != nullptr, netlist != nullptr);
}

HSSI_KD_TX_DESKEW_OP::~HSSI_KD_TX_DESKEW_OP() = default;

bool HSSI_KD_TX_DESKEW_OP::init()
{
    m_initialized = HOST::answer("HSSI_KD_TX_DESKEW_OP::init", false) && m_entry != nullptr && m_netlist != nullptr;
    HOST::journal("HSSI_KD_TX_DESKEW_OP::init", m_initialized);
    return m_initialized;
}

bool HSSI_KD_TX_DESKEW_OP::work()
{
    const bool ok = HOST::verdict("HSSI_KD_TX_DESKEW_OP::work", m_initialized);
    HOST::journal("HSSI_KD_TX_DESKEW_OP::work", ok);
    return ok;
}

HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP(CDB_ATOM_NETLIST* netlist) : m_netlist(netlist)
{
    HOST::journal("HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP", netlist != nullptr);
}

HSSI_KF_TX_DESKEW_OP::~HSSI_KF_TX_DESKEW_OP() = default;

bool HSSI_KF_TX_DESKEW_OP::init()
{
    m_initialized = HOST::answer("HSSI_KF_TX_DESKEW_OP::init", false) && m_netlist != nullptr;
    HOST::journal("HSSI_KF_TX_DESKEW_OP::init", m_initialized);
    return m_initialized;
}

bool HSSI_KF_TX_DESKEW_OP::work()
{
    const bool ok = HOST::verdict("HSSI_KF_TX_DESKEW_OP::work", m_initialized);
    HOST::journal("HSSI_KF_TX_DESKEW_OP::work", ok);
    return ok;
}
