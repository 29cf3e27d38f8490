#pragma once
// Paths of the snapshot database. A path names one model of one state:
//
//   database / design / partition / state / snapshot / iteration / model
//
// (components 1 to 7; the snapshot is the fifth and the model name the
// seventh), plus one 64-bit field that travels with the path unchanged.
// TRIE is one entry of the database's path trie: the components and the
// length of their joined text, kept so that joining reserves once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include "module_tag.h"
#include "msg_internal_error.h"

class YDB_PATH {
public:
    // The part of a path a component belongs to (its 0-based position).
    enum NAMESPACE : int {
        DATABASE = 0,
        DESIGN = 1,
        PARTITION = 2,
        STATE = 3,
        SNAPSHOT = 4,
        ITERATION = 5,
        MODEL = 6,
        NUM_NAMESPACES = 7
    };

    struct TRIE {
        std::vector<std::string> components;
        std::size_t total_length = 0;

        TRIE() = default;
        explicit TRIE(std::vector<std::string> parts) : components(std::move(parts))
        {
            for (const std::string& c : components) total_length += c.size();
            if (components.size() > 1) total_length += components.size() - 1;
        }

        // "a/b/c": no separator before the first or after the last component.
        std::string as_string() const
        {
            std::string text;
            text.reserve(total_length);
            if (components.empty()) return text;
            text += components.front();
            for (std::size_t i = 1; i < components.size(); ++i) {
                text += '/';
                text += components[i];
            }
            return text;
        }
    };

    YDB_PATH() = default;
    explicit YDB_PATH(std::vector<std::string> components, uint64_t tag = 0)
        : m_components(std::move(components)), m_tag(tag)
    {
    }
    // A full path of seven components; each value is checked for its part.
    static YDB_PATH make(const std::string& database, const std::string& design, const std::string& partition,
                         const std::string& state, const std::string& snapshot, const std::string& iteration,
                         const std::string& model)
    {
        set_checks(ITERATION, iteration);
        set_checks(MODEL, model);
        return YDB_PATH({database, design, partition, state, snapshot, iteration, model});
    }

    const std::vector<std::string>& components() const { return m_components; }
    std::size_t size() const { return m_components.size(); }
    bool empty() const { return m_components.empty(); }
    // The component of a part; "" when the path is shorter.
    const std::string& get(NAMESPACE part) const
    {
        static const std::string none;
        return static_cast<std::size_t>(part) < m_components.size() ? m_components[part] : none;
    }
    // Sets the component of a part (the path grows with empty components
    // when it is shorter); the value is checked for its part.
    void set(NAMESPACE part, const std::string& value)
    {
        if (part < 0 || part >= NUM_NAMESPACES)
            INTERNAL_FAIL("part >= 0 && part < NUM_NAMESPACES", FITTER_MODULE_TAG);
        set_checks(part, value);
        if (m_components.size() <= static_cast<std::size_t>(part)) m_components.resize(part + 1);
        m_components[part] = value;
    }
    const std::string& get_snapshot() const { return get(SNAPSHOT); }
    const std::string& get_model_name() const { return get(MODEL); }

    uint64_t get_tag() const { return m_tag; }
    void set_tag(uint64_t tag) { m_tag = tag; }

    std::string as_string() const { return TRIE(m_components).as_string(); }

    bool operator==(const YDB_PATH& o) const { return m_components == o.m_components && m_tag == o.m_tag; }
    bool operator!=(const YDB_PATH& o) const { return !(*this == o); }
    // Orders by components, then by the tag.
    bool operator<(const YDB_PATH& o) const
    {
        return m_components != o.m_components ? m_components < o.m_components : m_tag < o.m_tag;
    }

    // Checks a value for its part: an iteration must be numeric, a model
    // name must not be. Numeric means decimal digits only, and no leading 0
    // unless the value is one digit. "" and "*" are never tested.
    static void set_checks(NAMESPACE part, const std::string& value)
    {
        if (value.empty() || value == "*") return;
        bool digits = value.find_first_not_of("0123456789") == std::string::npos;
        bool numeric = digits && (value.size() == 1 || value[0] != '0');
        char text[4096];
        if (part == ITERATION && !numeric) {
            std::snprintf(text, sizeof text, "Iteration is not numeric: \"%s\"", value.c_str());
            INTERNAL_FAIL(text, FITTER_MODULE_TAG);
        }
        if (part == MODEL && numeric) {
            std::snprintf(text, sizeof text, "Cannot have numeric model: \"%s\"", value.c_str());
            INTERNAL_FAIL(text, FITTER_MODULE_TAG);
        }
    }

private:
    std::vector<std::string> m_components;
    uint64_t m_tag = 0;
};
