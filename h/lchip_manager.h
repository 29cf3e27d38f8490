#pragma once
// The chip manager: the device-wide legality of packing a register into a
// block, judged against the pairs it accepted before. It applies the same
// clock-resource rule as CCLK (cclk.h) with its own record, seeded by
// initialize_devices with the registers that already sit in blocks.
//
// Journal: "LCHIP_MANAGER::initialize_devices(flag, mode)",
// "LCHIP_MANAGER::can_pack_atoms(reg, block, flags, verdict)",
// "LCHIP_MANAGER::pack_atoms(reg, block, flags)"; initialize_devices and
// can_pack_atoms fail by name.
#include <memory>
#include <string>
#include <vector>
#include "host_api.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_RE_ROUTING;

class HOST_API LCHIP_MANAGER {
public:
    LCHIP_MANAGER();
    ~LCHIP_MANAGER();
    LCHIP_MANAGER(const LCHIP_MANAGER&) = delete;
    LCHIP_MANAGER& operator=(const LCHIP_MANAGER&) = delete;

    // Reads the netlist's packed registers for the current device. The
    // routing, flag and mode are the host's; they change nothing here.
    bool initialize_devices(CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING* routing, bool flag, int mode);
    bool is_initialized() const;
    // False before initialize_devices.
    bool can_pack_atoms(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, int flags);
    bool pack_atoms(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, int flags);
    // Why the last refusal refused.
    const std::vector<std::string>& get_last_messages() const;

private:
    struct IMPL;
    std::unique_ptr<IMPL> m_impl;
};
