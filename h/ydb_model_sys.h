#pragma once
// A model of a snapshot-database state (a netlist, a routing, a port-map
// table): its header holds the model's type and database path. The design
// database owns the states and their models; a model type derives from
// YDB_MODEL and names its type with a static string.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "host_api.h"
#include "ydb_path_sys.h"

class HOST_API YDB_MODEL_HEADER {
public:
    // Seven text fields, further text fields, a numeric field (6 for a new
    // header), two flags and an integer; the type and the path.
    static constexpr int NUM_TEXT_FIELDS = 7;

    const std::string& get_type() const { return m_type; }
    void set_type(const std::string& type) { m_type = type; }
    const YDB_PATH& get_path() const { return m_path; }
    void set_path(const YDB_PATH& path) { m_path = path; }
    void set_path(const std::vector<std::string>& components) { m_path = YDB_PATH(components, m_path.get_tag()); }
    uint64_t get_path_tag() const { return m_path.get_tag(); }
    void set_path_tag(uint64_t tag) { m_path.set_tag(tag); }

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
    YDB_PATH m_path;
};

// States share models: a model lives while some state (or the database's
// store) holds it.
class HOST_API YDB_MODEL : public std::enable_shared_from_this<YDB_MODEL> {
public:
    YDB_MODEL() = default;
    virtual ~YDB_MODEL() = default;

    YDB_MODEL_HEADER& get_header() { return m_header; }
    const YDB_MODEL_HEADER& get_header() const { return m_header; }
    const YDB_PATH& get_path() const { return m_header.get_path(); }
    void set_path(const YDB_PATH& path) { m_header.set_path(path); }
    void set_path(const std::vector<std::string>& components) { m_header.set_path(components); }
    const std::string& get_type() const { return m_header.get_type(); }
    // The model's name: the seventh component of its path ("" when short).
    std::string get_name() const { return m_header.get_path().get(YDB_PATH::MODEL); }
    // A separate deep copy with the same header, or null for a model type
    // that cannot be copied this way.
    virtual YDB_MODEL* clone_model() const { return nullptr; }

protected:
    YDB_MODEL(const YDB_MODEL&) = default;
    YDB_MODEL& operator=(const YDB_MODEL&) = default;

private:
    YDB_MODEL_HEADER m_header;
};
