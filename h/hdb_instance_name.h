#pragma once
// Hierarchical instance names. A name space (`HDB_NAMESPACE`) owns a tree
// of names; every atom and output term of a netlist carries one. Paths
// join the leaves from the top with "|" ("top_inst|sub|reg").
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "host_api.h"

// Path formats: SHORT "a|b|c"; FULL "|a|b|c" (rooted); LEAF "c".
enum HDB_HPATH_FORMAT_TYPE : int { HDB_HPATH_SHORT = 0, HDB_HPATH_FULL = 1, HDB_HPATH_LEAF = 2 };

// How far a name search reaches below a name: CHILDREN, the text is the
// leaf of a direct child; DESCENDANTS, the text is a "|"-separated path
// below the name (from the root a rooted path "|a|b" is accepted too).
enum HDB_SCOPE_ENUM : int { HDB_SCOPE_CHILDREN = 0, HDB_SCOPE_DESCENDANTS = 1 };

class HDB_NAMESPACE;

class HOST_API HDB_INSTANCE_NAME {
public:
    HDB_INSTANCE_NAME(const HDB_INSTANCE_NAME&) = delete;
    HDB_INSTANCE_NAME& operator=(const HDB_INSTANCE_NAME&) = delete;
    virtual ~HDB_INSTANCE_NAME();

    const std::string& get_leaf_name() const { return m_leaf; }
    HDB_INSTANCE_NAME* get_parent() const { return m_parent; }
    HDB_NAMESPACE* get_namespace() const { return m_namespace; }
    uint32_t get_id() const { return m_id; }
    bool is_root() const { return m_parent == nullptr; }

    // Writes the path in the given format into `out` (replacing it).
    void get_short_hpath(std::string& out, HDB_HPATH_FORMAT_TYPE format) const;
    std::string get_short_hpath(HDB_HPATH_FORMAT_TYPE format = HDB_HPATH_SHORT) const
    {
        std::string s;
        get_short_hpath(s, format);
        return s;
    }
    std::string get_string_hpath() const { return get_short_hpath(HDB_HPATH_SHORT); }
    // The path from the root of the name tree down to this name ("a|b|c";
    // "" for the root itself).
    std::string get_hpath_to_root() const { return get_short_hpath(HDB_HPATH_SHORT); }

    // The child with this leaf, or null.
    HDB_INSTANCE_NAME* find_child(const std::string& leaf) const;
    // The descendant at the "|"-separated relative path, or null.
    HDB_INSTANCE_NAME* find_in_descendants(const std::string& path) const;
    // The name that `text` names within the scope, or null. With
    // `ignore_case` leaves compare without regard to letter case (the
    // first child in creation order wins); otherwise exactly.
    HDB_INSTANCE_NAME* find_in_descendants(const std::string& text, bool ignore_case, HDB_SCOPE_ENUM scope) const;
    const std::vector<HDB_INSTANCE_NAME*>& children() const { return m_children; }

    // A free word of flags (bit 31 marks a tappable name) and an attribute.
    virtual uint32_t& flags() { return m_flags; }
    uint32_t get_attribute() const { return m_attribute; }
    void set_attribute(uint32_t a) { m_attribute = a; }
    virtual HDB_INSTANCE_NAME* get_synthesized_from() const { return nullptr; }

private:
    friend class HDB_NAMESPACE;
    HDB_INSTANCE_NAME(HDB_NAMESPACE* ns, HDB_INSTANCE_NAME* parent, std::string leaf, uint32_t id);

    HDB_NAMESPACE* m_namespace;
    HDB_INSTANCE_NAME* m_parent;
    std::string m_leaf;
    uint32_t m_id;
    uint32_t m_flags = 0;
    uint32_t m_attribute = 0;
    std::vector<HDB_INSTANCE_NAME*> m_children;
    std::unordered_map<std::string, HDB_INSTANCE_NAME*> m_by_leaf;
};

// Pin marks in an instance name's flag word: the name stands for an input,
// output or bidirectional pin (a virtual IO cell that replaces a pin
// carries the pin's mark). Bit 31 stays the tappable mark.
namespace HDB_INSTANCE_NAME_FLAG {
inline constexpr uint32_t INPUT_PIN = 1u << 0;
inline constexpr uint32_t OUTPUT_PIN = 1u << 1;
inline constexpr uint32_t BIDIR_PIN = 1u << 2;
inline void set_input_pin(HDB_INSTANCE_NAME* name) { if (name) name->flags() |= INPUT_PIN; }
inline void set_output_pin(HDB_INSTANCE_NAME* name) { if (name) name->flags() |= OUTPUT_PIN; }
inline void set_bidir_pin(HDB_INSTANCE_NAME* name) { if (name) name->flags() |= BIDIR_PIN; }
} // namespace HDB_INSTANCE_NAME_FLAG

// Owns the names of one design (or partition). Names live as long as the
// name space, so atoms deleted and restored by an undo keep their names.
class HOST_API HDB_NAMESPACE {
public:
    explicit HDB_NAMESPACE(std::string root_name = "");
    HDB_NAMESPACE(const HDB_NAMESPACE&) = delete;
    HDB_NAMESPACE& operator=(const HDB_NAMESPACE&) = delete;
    ~HDB_NAMESPACE();

    HDB_INSTANCE_NAME* get_root() const { return m_root; }
    // The child `leaf` of `parent` (the root when null), made when absent.
    // A leaf that is empty or holds "|" is refused with null.
    HDB_INSTANCE_NAME* use(HDB_INSTANCE_NAME* parent, const std::string& leaf);
    // The name at a "|"-separated path below the root, made when absent;
    // null for an empty path or an empty component.
    HDB_INSTANCE_NAME* use_path(const std::string& path);
    // The name at a path below the root, or null.
    HDB_INSTANCE_NAME* find_path(const std::string& path) const;
    // A child of `parent` whose leaf starts with `base` and is not used yet
    // ("base", then "base~1", "base~2", ...).
    HDB_INSTANCE_NAME* use_unique(HDB_INSTANCE_NAME* parent, const std::string& base);
    HDB_INSTANCE_NAME* get_by_id(uint32_t id) const { return id < m_by_id.size() ? m_by_id[id] : nullptr; }
    size_t size() const { return m_names.size(); }
    // Resolves wildcard assignments against the names now in the space.
    // The stand-in's assignments name instances exactly, so there is
    // nothing to resolve; the call is journaled. The flag is the host's.
    void post_process_wildcard(bool flag);

private:
    std::deque<std::unique_ptr<HDB_INSTANCE_NAME>> m_names;
    std::vector<HDB_INSTANCE_NAME*> m_by_id;
    HDB_INSTANCE_NAME* m_root;
};
