#pragma once
// A partition-interface entry of the design hierarchy, kept as JSON: the
// instance it belongs to, its interface types, and per type the ports and
// parameters that cross the partition boundary.
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "hdb_instance_name.h"

class HDB_IF_JSON {
public:
    // One port of an interface type: its name, its role and the name it is
    // known by on the other side.
    struct PORT_PROPERTIES {
        std::string name;
        std::string role;
        std::string mapped_name;
    };
    struct PARAMETER_PROPERTIES {
        std::string name;
        std::string value;
    };

    explicit HDB_IF_JSON(HDB_INSTANCE_NAME* instance) : m_instance(instance) {}
    ~HDB_IF_JSON() = default;

    HDB_INSTANCE_NAME* get_instance() const { return m_instance; }
    // Starts an empty entry for the instance.
    void init()
    {
        m_entry = nlohmann::json::object();
        m_entry["instance"] = m_instance ? m_instance->get_short_hpath() : std::string();
        m_entry["types"] = nlohmann::json::array();
        m_ports.clear();
        m_parameters.clear();
    }
    // Adds one interface type with its ports and parameters.
    void add_type(const std::string& type, const std::vector<PORT_PROPERTIES>& ports,
                  const std::vector<PARAMETER_PROPERTIES>& parameters)
    {
        if (m_entry.is_null()) init();
        nlohmann::json t = nlohmann::json::object();
        t["type"] = type;
        t["ports"] = nlohmann::json::array();
        for (const PORT_PROPERTIES& p : ports) {
            t["ports"].push_back({{"name", p.name}, {"role", p.role}, {"mapped_name", p.mapped_name}});
            m_ports.push_back(p);
        }
        t["parameters"] = nlohmann::json::object();
        for (const PARAMETER_PROPERTIES& p : parameters) {
            t["parameters"][p.name] = p.value;
            m_parameters.push_back(p);
        }
        m_entry["types"].push_back(std::move(t));
    }

    const nlohmann::json& get_json() const { return m_entry; }
    const std::vector<PORT_PROPERTIES>& get_ports() const { return m_ports; }
    const std::vector<PARAMETER_PROPERTIES>& get_parameters() const { return m_parameters; }

private:
    HDB_INSTANCE_NAME* m_instance;
    nlohmann::json m_entry;
    std::vector<PORT_PROPERTIES> m_ports;
    std::vector<PARAMETER_PROPERTIES> m_parameters;
};
