// The host's symbol table: interned texts per namespace.
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include "ysym_sys.h"

namespace {

// Interns texts per namespace, so equal text in one namespace always gives the same id, and later
// comparisons can work on ids. The table keeps symbols in a deque indexed by id, and a map leads
// from namespace and text back to the id. Id 0 is the null symbol, and the namespaces take the ids
// that follow, so a namespace enum value is also its symbol id. The use functions add missing
// text, while get only looks it up. Table lookups and additions run under one mutex, and entries
// are never removed.
struct SYMBOL {
    std::string text;
    uint32_t ns; // namespace symbol id; 0 for namespace symbols
};

struct TABLE {
    std::mutex mutex;
    std::deque<SYMBOL> symbols;                         // index = id
    std::unordered_map<std::string, uint32_t> by_key;   // ns id + '\x1f' + text

    // The push order fixes the ids: null gets 0, then namespace k lands at index k. Namespaces are
    // keyed under namespace 0, which is how use_namespace finds them.
    TABLE()
    {
        symbols.push_back({"", 0}); // the null symbol
        for (uint32_t k = 1; k < YSYM_NUM_NAMESPACES; ++k) {
            symbols.push_back({ysym_get_debug_string(k), 0});
            by_key.emplace(key(0, symbols.back().text.c_str()), k);
        }
    }
    // Without the separator, namespace 1 with text 2x and namespace 12 with text x would both give
    // 12x.
    static std::string key(uint32_t ns, const char* text)
    {
        std::string k = std::to_string(ns);
        k += '\x1f';
        k += text;
        return k;
    }
};

// Built on the first call, so static initialisers in other files can intern symbols too.
TABLE& table()
{
    static TABLE t;
    return t;
}

// The position is the namespace id, so the order must follow the namespace enum.
const char* const s_namespace_names[YSYM_NUM_NAMESPACES] = {
    "",
    "BCM_NAMESPACE",
    "CDB_ATOM_TYPE_NAMESPACE",
    "HDB_INSTANCE_NAMESPACE",
    "A2C_METADATA_NAMESPACE",
    "CDB_WYSIWYG_PORT_NAMESPACE",
    "CDB_BLACKBOX_PORT_NAMESPACE",
    "CGA_PARAM_NAMESPACE",
    "DB_INPUT_PORT_TYPE_NAMESPACE",
    "DB_OUTPUT_PORT_TYPE_NAMESPACE",
    "CDB_ATOM_BASIC_TYPE_NAMESPACE",
    "DEV_PHYS_IMPL_NAMESPACE",
    "DEV_LOCATION_ELEMENT_NAMESPACE",
};

} // namespace

const char* ysym_get_debug_string(uint32_t namespace_enum)
{
    return namespace_enum < YSYM_NUM_NAMESPACES ? s_namespace_names[namespace_enum] : "";
}

YSYM YSYM::use(uint32_t namespace_enum, const char* text)
{
    if (namespace_enum == 0 || namespace_enum >= YSYM_NUM_NAMESPACES) INTERNAL_FAIL("YSYM::use: unknown namespace",
                                                                                    "HOST");
    if (text == nullptr) INTERNAL_FAIL("YSYM::use: null text", "HOST");
    TABLE& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A single emplace both searches and inserts. The 0 is a placeholder that is replaced below
    // for a new key; the lock spans both steps, so no other thread sees it.
    auto ins = t.by_key.emplace(TABLE::key(namespace_enum, text), 0u);
    if (ins.second) {
        ins.first->second = static_cast<uint32_t>(t.symbols.size());
        t.symbols.push_back({text, namespace_enum});
    }
    return YSYM(ins.first->second);
}

YSYM YSYM::use(YSYM name_space, const char* text)
{
    if (name_space.is_null() || name_space.get_id() >= YSYM_NUM_NAMESPACES) INTERNAL_FAIL("YSYM::use: not a namespace symbol",
                                                                                          "HOST");
    return use(name_space.get_id(), text);
}

// Answers the null symbol for a null text, an out-of-range namespace or an unknown text. Namespace
// 0 is allowed here, unlike in use.
YSYM YSYM::get(uint32_t namespace_enum, const char* text)
{
    if (text == nullptr || namespace_enum >= YSYM_NUM_NAMESPACES) return YSYM();
    TABLE& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.by_key.find(TABLE::key(namespace_enum, text));
    return it == t.by_key.end() ? YSYM() : YSYM(it->second);
}

YSYM YSYM::get(YSYM name_space, const char* text) { return get(name_space.get_id(), text); }

YSYM YSYM::use_namespace(const char* name) { return name ? get(0u, name) : YSYM(); }

// Needs no table lookup, because the enum value is the symbol id.
YSYM YSYM::get_namespace_symbol(uint32_t namespace_enum)
{
    return (namespace_enum > 0 && namespace_enum < YSYM_NUM_NAMESPACES) ? YSYM(namespace_enum) : YSYM();
}

bool YSYM::is_valid_id(uint32_t id)
{
    TABLE& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return id < t.symbols.size();
}

// The pointer stays usable after the lock is released, since entries are neither removed nor
// rewritten.
const char* YSYM::cname() const
{
    TABLE& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (m_id >= t.symbols.size()) INTERNAL_FAIL("YSYM::cname: invalid symbol", "HOST");
    return t.symbols[m_id].text.c_str(); // deque elements never move
}

YSYM YSYM::get_namespace() const
{
    TABLE& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (m_id >= t.symbols.size()) INTERNAL_FAIL("YSYM::get_namespace: invalid symbol", "HOST");
    return YSYM(t.symbols[m_id].ns);
}

// Text x in BCM_NAMESPACE gives BCM_NAMESPACE::x, while a namespace symbol gives its bare name.
// Each call below locks for itself; holding the non-recursive mutex here would deadlock.
std::string YSYM::get_full_name() const
{
    YSYM ns = get_namespace();
    if (ns.is_null()) return cname();
    return std::string(ns.cname()) + "::" + cname();
}
