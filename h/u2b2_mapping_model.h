#pragma once
// The U2B2 mapping model of a partition state: what the U2B2 step found
// for the partition's atoms, kept so that a later compile can put the
// port maps and atom locations back without running U2B2 again. It holds
// a port map (logical port name, as U2B2_LOGICAL_PORT::get_name gives it,
// to its port-map ids) and each atom's U2B2 coordinate by atom id. The
// model's name is its type string.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "host_api.h"
#include "ydb_model_sys.h"

// A U2B2 coordinate: column, row, sub-location and index within it; an
// index of -1 marks an atom that U2B2 left without a location.
struct U2B2_COORD {
    int32_t x = -1;
    int32_t y = -1;
    int32_t z = -1;
    int32_t i = -1;
    bool operator==(const U2B2_COORD& o) const { return x == o.x && y == o.y && z == o.z && i == o.i; }
};

class HOST_API U2B2_MAPPING_MODEL : public YDB_MODEL {
public:
    using PORT_MAP = std::map<std::string, std::vector<uint32_t>>;
    using COORD_MAP = std::map<uint32_t, U2B2_COORD>;

    static const char* const s_model_type_string; // "u2b2_mapping"

    U2B2_MAPPING_MODEL();
    ~U2B2_MAPPING_MODEL() override;

    PORT_MAP& get_port_map() { return m_ports; }
    const PORT_MAP& get_port_map() const { return m_ports; }
    // Atom id to coordinate, in ascending id order.
    COORD_MAP& get_coords() { return m_coords; }
    const COORD_MAP& get_coords() const { return m_coords; }

    YDB_MODEL* clone_model() const override;

private:
    PORT_MAP m_ports;
    COORD_MAP m_coords;
};
