#pragma once
// A model of a snapshot-database state (a netlist, a routing, a port-map
// table): its header holds the model's type and database path. The design
// database owns the states and their models; a model type derives from
// YDB_MODEL and names its type with a static string.
#include <cstdint>
#include <string>
#include <vector>
#include "host_api.h"

class HOST_API YDB_MODEL_HEADER {
public:
    // Seven text fields, further text fields, a numeric field (6 for a new
    // header), two flags and an integer; the type and the path.
    static constexpr int NUM_TEXT_FIELDS = 7;

    const std::string& get_type() const { return m_type; }
    void set_type(const std::string& type) { m_type = type; }
    const std::vector<std::string>& get_path() const { return m_path; }
    void set_path(const std::vector<std::string>& path) { m_path = path; }
    uint64_t get_path_tag() const { return m_path_tag; }
    void set_path_tag(uint64_t tag) { m_path_tag = tag; }

    const std::string& get_text_field(int i) const { return m_text[i]; }
    const std::vector<std::string>& get_further_text_fields() const { return m_further_text; }
    int get_numeric_field() const { return m_numeric; }
    bool get_flag(int i) const { return i == 0 ? m_flag0 : m_flag1; }
    int get_integer() const { return m_integer; }

private:
    std::string m_text[NUM_TEXT_FIELDS];
    std::vector<std::string> m_further_text;
    int m_numeric = 6;
    bool m_flag0 = false;
    bool m_flag1 = false;
    int m_integer = 0;
    std::string m_type;
    std::vector<std::string> m_path;
    uint64_t m_path_tag = 0;
};

class HOST_API YDB_MODEL {
public:
    YDB_MODEL() = default;
    virtual ~YDB_MODEL() = default;

    YDB_MODEL_HEADER& get_header() { return m_header; }
    const YDB_MODEL_HEADER& get_header() const { return m_header; }
    const std::vector<std::string>& get_path() const { return m_header.get_path(); }
    void set_path(const std::vector<std::string>& path) { m_header.set_path(path); }
    const std::string& get_type() const { return m_header.get_type(); }
    // The model's name: the seventh component of its path ("" when short).
    std::string get_name() const { return m_header.get_path().size() > 6 ? m_header.get_path()[6] : std::string(); }

protected:
    YDB_MODEL(const YDB_MODEL&) = default;
    YDB_MODEL& operator=(const YDB_MODEL&) = default;

private:
    YDB_MODEL_HEADER m_header;
};
