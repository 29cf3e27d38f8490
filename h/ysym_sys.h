#pragma once
// Interned symbols of the host (`YSYM`): a 32-bit id, 0 the null symbol.
// Every symbol belongs to a namespace, and a namespace is itself a symbol:
// the namespace with enum value k is the symbol with id k, so the
// namespace enums below double as the ids of the namespace symbols.
// Names of ports, parameters, metadata keys and device elements are
// symbols; `YSYM_SCOPED_SYMBOL<NS>` is a symbol that must lie in NS.
#include <cstdint>
#include <cstdio>
#include <string>
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"

enum YSYM_NAMESPACE_ENUM : uint32_t {
    YSYM_NO_NAMESPACE = 0,
    BCM_NAMESPACE = 1,
    CDB_ATOM_TYPE_NAMESPACE = 2,
    HDB_INSTANCE_NAMESPACE = 3,
    A2C_METADATA_NAMESPACE = 4,
    CDB_WYSIWYG_PORT_NAMESPACE = 5,
    CDB_BLACKBOX_PORT_NAMESPACE = 6,
    CGA_PARAM_NAMESPACE = 7,
    DB_INPUT_PORT_TYPE_NAMESPACE = 8,
    DB_OUTPUT_PORT_TYPE_NAMESPACE = 9,
    CDB_ATOM_BASIC_TYPE_NAMESPACE = 10,
    DEV_PHYS_IMPL_NAMESPACE = 11,
    DEV_LOCATION_ELEMENT_NAMESPACE = 12,
    YSYM_NUM_NAMESPACES = 13
};

class HOST_API YSYM {
public:
    YSYM() = default;
    explicit YSYM(uint32_t id) : m_id(id) {}

    uint32_t get_id() const { return m_id; }
    bool is_null() const { return m_id == 0; }
    explicit operator bool() const { return m_id != 0; }
    bool operator==(YSYM o) const { return m_id == o.m_id; }
    bool operator!=(YSYM o) const { return m_id != o.m_id; }
    bool operator<(YSYM o) const { return m_id < o.m_id; }

    // Interns `text` in a namespace (by enum or by namespace symbol) and
    // returns its symbol; the same text in the same namespace gives the
    // same symbol. A null or unknown namespace, or a null text, is an
    // internal error.
    static YSYM use(uint32_t namespace_enum, const char* text);
    static YSYM use(YSYM name_space, const char* text);
    static YSYM use(const char* text, uint32_t namespace_enum) { return use(namespace_enum, text); }
    static YSYM use(uint32_t namespace_enum, const std::string& text) { return use(namespace_enum, text.c_str()); }
    // The symbol of `text` in the namespace when it was interned, else null.
    static YSYM get(uint32_t namespace_enum, const char* text);
    static YSYM get(YSYM name_space, const char* text);
    // The namespace symbol whose name is `name`, or null.
    static YSYM use_namespace(const char* name);
    // The namespace symbol of a namespace enum (null for an unknown one).
    static YSYM get_namespace_symbol(uint32_t namespace_enum);
    // Whether `id` names an existing symbol.
    static bool is_valid_id(uint32_t id);

    // The symbol's own text ("" for the null symbol).
    const char* cname() const;
    std::string name() const { return cname(); }
    // "<namespace>::<text>"; a namespace symbol's full name is its text.
    std::string get_full_name() const;
    // The namespace symbol (null for the null symbol and for namespaces).
    YSYM get_namespace() const;

private:
    uint32_t m_id = 0;
};

// The debug name of a namespace enum ("" when unknown).
HOST_API const char* ysym_get_debug_string(uint32_t namespace_enum);

// A symbol that is null or belongs to namespace NS.
template <uint32_t NS>
class YSYM_SCOPED_SYMBOL {
public:
    YSYM_SCOPED_SYMBOL() = default;
    YSYM_SCOPED_SYMBOL(YSYM sym) : m_id(sym.get_id())
    {
        if (sym.is_null()) return;
        YSYM ns = sym.get_namespace();
        if (ns.get_id() != NS) {
            char text[4096];
            std::snprintf(text, sizeof text, "Symbol %s does not belong to namespace %s", sym.get_full_name().c_str(),
                          ysym_get_debug_string(NS));
            INTERNAL_FAIL(text, FITTER_MODULE_TAG);
        }
    }
    YSYM get_symbol() const { return YSYM(m_id); }
    operator YSYM() const { return YSYM(m_id); }
    uint32_t get_id() const { return m_id; }
    bool is_null() const { return m_id == 0; }

private:
    uint32_t m_id = 0;
};
