#pragma once
// Two ways of producing one JSON document from the same writing code: a
// stream that appends the text straight to a string, in the layout of
// nlohmann::json::dump(1), and a tree builder that makes the
// nlohmann::json value. The design and routing writers are templates over
// either, so a file is written without first building (and then freeing)
// a tree as big as the file, and the tree callers still get a tree.
//
// Objects take their keys in byte order, as a tree would hold them; the
// stream refuses a key out of order or twice (an internal error), so the
// written text never differs from the tree's dump.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "msg_internal_error.h"

namespace HOST {

class JSON_STREAM {
public:
    explicit JSON_STREAM(std::string& out) : m_out(out) {}

    void begin_object() { open('{', true); }
    void end_object() { close('}', true); }
    void begin_array() { open('[', false); }
    void end_array() { close(']', false); }

    // `k` must outlive the object (a literal or a tree's key).
    void key(const char* k)
    {
        INTERNAL_CHECK(!m_frames.empty() && m_frames.back().object && !m_after_key, "a key inside an object",
                       "HOST");
        FRAME& f = m_frames.back();
        INTERNAL_CHECK(!f.last_key || std::strcmp(f.last_key, k) < 0, "object keys in byte order, each once",
                       "HOST");
        f.last_key = k;
        next_line(f);
        quoted(k, std::strlen(k));
        m_out += ": ";
        m_after_key = true;
    }

    void value(bool v)
    {
        start_value();
        m_out += v ? "true" : "false";
    }
    void value(std::nullptr_t)
    {
        start_value();
        m_out += "null";
    }
    void value(const char* s) { string_value(s, std::strlen(s)); }
    void value(const std::string& s) { string_value(s.data(), s.size()); }
    void value(double v)
    {
        start_value();
        m_out += nlohmann::json(v).dump(); // the tree's own number format
    }
    void value(float v) { value(static_cast<double>(v)); }
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    void value(T v)
    {
        if constexpr (std::is_enum_v<T>) {
            value(static_cast<std::underlying_type_t<T>>(v));
        } else if constexpr (std::is_signed_v<T>) {
            start_value();
            m_out += std::to_string(static_cast<long long>(v));
        } else {
            start_value();
            m_out += std::to_string(static_cast<unsigned long long>(v));
        }
    }
    // A whole tree, laid out as its own dump would be.
    void value_json(const nlohmann::json& j);

private:
    struct FRAME {
        bool object = false;
        bool any = false;
        const char* last_key = nullptr;
    };

    void next_line(FRAME& f)
    {
        m_out += f.any ? ",\n" : "\n";
        f.any = true;
        m_out.append(m_frames.size(), ' ');
    }
    void start_value()
    {
        if (m_after_key) {
            m_after_key = false;
            return;
        }
        if (m_frames.empty()) return;
        INTERNAL_CHECK(!m_frames.back().object, "an object's value follows its key", "HOST");
        next_line(m_frames.back());
    }
    void open(char c, bool object)
    {
        start_value();
        m_out += c;
        m_frames.push_back(FRAME{object, false, nullptr});
    }
    void close(char c, bool object)
    {
        INTERNAL_CHECK(!m_frames.empty() && m_frames.back().object == object && !m_after_key, "a matching close",
                       "HOST");
        const bool any = m_frames.back().any;
        m_frames.pop_back();
        if (any) {
            m_out += '\n';
            m_out.append(m_frames.size(), ' ');
        }
        m_out += c;
    }
    void string_value(const char* s, std::size_t n)
    {
        start_value();
        quoted(s, n);
    }
    void quoted(const char* s, std::size_t n);

    std::string& m_out;
    std::vector<FRAME> m_frames;
    bool m_after_key = false;
};

class JSON_TREE {
public:
    void begin_object() { open(nlohmann::json::object()); }
    void end_object() { m_open.pop_back(); }
    void begin_array() { open(nlohmann::json::array()); }
    void end_array() { m_open.pop_back(); }
    void key(const char* k) { m_key = k; }
    template <class T>
    void value(T&& v)
    {
        slot() = std::forward<T>(v);
    }
    void value_json(const nlohmann::json& j) { slot() = j; }
    nlohmann::json take() { return std::move(m_root); }

private:
    // Where the next value goes: the root, the pending key or a new last
    // element. A container's address holds while it is open: only the
    // innermost open one grows.
    nlohmann::json& slot()
    {
        if (m_open.empty()) return m_root;
        nlohmann::json& top = *m_open.back();
        if (top.is_object()) return top[m_key];
        top.push_back(nullptr);
        return top.back();
    }
    void open(nlohmann::json v)
    {
        nlohmann::json& s = slot();
        s = std::move(v);
        m_open.push_back(&s);
    }

    nlohmann::json m_root;
    std::vector<nlohmann::json*> m_open;
    std::string m_key;
};

} // namespace HOST
