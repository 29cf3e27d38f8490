// The table timing model of the stand-in: connection classes mapped onto
// distances of the pre-routing estimate.
#include "csu_table_timing_model.h"

#include "dev_device.h"
#include "gen/host_journal.h"
#include "tdb_delay_model.h"
#include "tdb_timing_model.h"

namespace {

bool is_logic(CDB_ATOM_TYPE type) { return type == CDB_ATOM_TYPE_LCELL_COMB || type == CDB_ATOM_TYPE_FF; }

// The destination port is tested first, so a register's clock or clear pin has distance 0 even
// when logic drives it. Between combinational cells and registers the distance is 1; any other
// connection gets 4.
int distance_class(const CSU_IC_TIMING_ELEMENT& e)
{
    if (e.dst_port_type == DB_IPORT_CLK || e.dst_port_type == DB_IPORT_ACLR) return 0;
    if (is_logic(e.src_type) && is_logic(e.dst_type)) return 1;
    return 4;
}

} // namespace

bool CSU_TABLE_TIMING_MODEL::init(int family, DEV_DEVICE_ENUM device, bool b1, bool b2, bool b3)
{
    // Emptying the table ends the life of every record pointer handed out by `get_ic_delay`.
    m_table.clear();
    m_ready = family == DEV_FAMILY_VINTREL || family == DEV_FAMILY_SELVANECREST || family == DEV_FAMILY_GORSEL ||
              family == DEV_FAMILY_VINTREL_II;
    HOST::journal("CSU_TABLE_TIMING_MODEL::init", family, static_cast<int>(device), b1, b2, b3, m_ready);
    return m_ready;
}

const CSU_IC_TIMING_RECORD* CSU_TABLE_TIMING_MODEL::get_ic_delay(const CSU_IC_TIMING_ELEMENT& e)
{
    if (!m_ready) return nullptr;
    // The key covers every field `distance_class` reads, so a stored record fits each later
    // element with the same key.
    const auto key = std::make_tuple(int(e.src_type), int(e.src_usage), int(e.dst_type), int(e.dst_port_type));
    auto it = m_table.find(key);
    if (it != m_table.end()) return &it->second;
    CSU_IC_TIMING_RECORD r;
    r.distance = distance_class(e);
    int32_t ps[4];
    tdb_estimate_interconnect_delay(r.distance, TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0), ps);
    // Only the first of the four estimates is kept, the one PTI_DEM reports as max_rise.
    r.delay = ps[0];
    return &m_table.emplace(key, r).first->second;
}
