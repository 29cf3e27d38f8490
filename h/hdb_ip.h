#pragma once
// IP instances of a design: the hierarchy names under which a piece of
// vendor IP (a memory interface, say) was instantiated. The information of
// an instance name is that of the nearest IP instance at or above it.
// Instances are registered by the design file ("ip_instances") or by a test.
#include <string>
#include "hdb_instance_name.h"
#include "host_api.h"

struct HDB_IP_BASIC_INFO {
    bool valid = false;
    // The IP instance's key: its hierarchical path.
    std::string key;
    std::string ip_name;
};

class HOST_API HDB_IP {
public:
    // The information of the IP instance `name` belongs to; invalid when it
    // belongs to none. `load_all` is accepted and ignored (the stand-in keeps
    // everything loaded).
    static HDB_IP_BASIC_INFO get_basic_ip_info(const HDB_INSTANCE_NAME* name, bool load_all);
    // Registers `name` as an IP instance of the IP `ip_name`.
    static void register_ip_instance(const HDB_INSTANCE_NAME* name, const std::string& ip_name);
    static void clear_ip_instances();
};
