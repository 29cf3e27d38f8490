/*
 * Writes strings and whole JSON trees into the stream's output, using the class's own begin, key,
 * value and end calls so that commas, indentation and the key order check work as for hand-written
 * output.
 */
#include "cdb/cdb_json_stream.h"

namespace HOST {

void JSON_STREAM::quoted(const char* s, std::size_t n)
{
    // Plain printable ASCII goes straight out; anything the dump escapes or
    // checks (quotes, controls, bytes of UTF-8) goes through the dump.
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            m_out += nlohmann::json(std::string(s, n)).dump();
            return;
        }
    }
    m_out += '"';
    m_out.append(s, n);
    m_out += '"';
}

void JSON_STREAM::value_json(const nlohmann::json& j)
{
    switch (j.type()) {
    case nlohmann::json::value_t::object:
        begin_object();
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The frame keeps this pointer for its order check; it stays good because the tree
            // outlives the loop.
            key(it.key().c_str());
            value_json(it.value());
        }
        end_object();
        return;
    case nlohmann::json::value_t::array:
        begin_array();
        for (const nlohmann::json& e : j) value_json(e);
        end_array();
        return;
    case nlohmann::json::value_t::string: value(j.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::number_integer: value(j.get<long long>()); return;
    case nlohmann::json::value_t::number_unsigned: value(j.get<unsigned long long>()); return;
    default:
        // dump() knows nothing of the surrounding layout, so the separator and indentation must be
        // written first.
        start_value();
        m_out += j.dump();
        return;
    }
}

} // namespace HOST
