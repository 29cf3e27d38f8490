#pragma once
// The table timing model: a typical interconnect delay for each class of
// connection, for delay estimates where no placement tells the distance.
// A class is the source atom's type, the source port's use, the
// destination atom's type and the destination port's type.
//
// The stand-in fills its table from its own distance model (the
// pre-routing estimate of tdb_delay_model.h at the model's corner):
// clock and asynchronous-clear inputs are reached by the global network
// (distance 0); connections between combinational cells and registers
// stay within a logic block or its neighbour (distance 1); every other
// class (IO, memories, DSP blocks, clock logic, hierarchy) crosses the
// device (distance 4). Entries are made on first request and kept.
//
// Journal: "CSU_TABLE_TIMING_MODEL::init(family, device, A, B, C, ok)";
// lookups are plain reads.
#include <cstdint>
#include <map>
#include <tuple>
#include "cdb_atom_types.h"
#include "dev_enums.h"
#include "host_api.h"

struct CSU_IC_TIMING_ELEMENT {
    CDB_ATOM_TYPE src_type = CDB_ATOM_TYPE_NONE;
    DB_OUTPUT_PORT_TYPE src_usage = DB_OPORT_COMBOUT;
    CDB_ATOM_TYPE dst_type = CDB_ATOM_TYPE_NONE;
    DB_INPUT_PORT_TYPE dst_port_type = DB_IPORT_DATAA;
};

// A table entry: the delay in picoseconds (maximum, slow corner of the
// model) and the distance class it was made from.
struct CSU_IC_TIMING_RECORD {
    int32_t delay = 0;
    int distance = 0;
};

class HOST_API CSU_TABLE_TIMING_MODEL {
public:
    CSU_TABLE_TIMING_MODEL() = default;
    virtual ~CSU_TABLE_TIMING_MODEL() = default;
    CSU_TABLE_TIMING_MODEL(const CSU_TABLE_TIMING_MODEL&) = delete;
    CSU_TABLE_TIMING_MODEL& operator=(const CSU_TABLE_TIMING_MODEL&) = delete;

    // Readies the table for a family and device (the three flags are the
    // host's and are journaled only). False for a family the host does not
    // know; the table then answers nothing.
    bool init(int family, DEV_DEVICE_ENUM device, bool b1, bool b2, bool b3);
    bool is_initialized() const { return m_ready; }
    // The entry of a class; null before a successful init.
    const CSU_IC_TIMING_RECORD* get_ic_delay(const CSU_IC_TIMING_ELEMENT& element);

private:
    bool m_ready = false;
    std::map<std::tuple<int, int, int, int>, CSU_IC_TIMING_RECORD> m_table;
};
