// IP instances by hierarchy name; the information of a name is that of its
// nearest registered ancestor (or itself).
#include "hdb_ip.h"

#include <unordered_map>

namespace {
std::unordered_map<const HDB_INSTANCE_NAME*, std::string>& instances()
{
    static std::unordered_map<const HDB_INSTANCE_NAME*, std::string> s;
    return s;
}
} // namespace

HDB_IP_BASIC_INFO HDB_IP::get_basic_ip_info(const HDB_INSTANCE_NAME* name, bool /*load_all*/)
{
    HDB_IP_BASIC_INFO info;
    for (const HDB_INSTANCE_NAME* n = name; n != nullptr; n = n->get_parent()) {
        auto it = instances().find(n);
        if (it == instances().end()) continue;
        info.valid = true;
        info.key = n->get_short_hpath(HDB_HPATH_SHORT);
        info.ip_name = it->second;
        break;
    }
    return info;
}

void HDB_IP::register_ip_instance(const HDB_INSTANCE_NAME* name, const std::string& ip_name)
{
    if (name != nullptr) instances()[name] = ip_name;
}

void HDB_IP::clear_ip_instances() { instances().clear(); }
