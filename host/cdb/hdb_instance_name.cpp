// Hierarchical instance names and their name spaces.
#include "hdb_instance_name.h"

#include <cctype>

// Keeps hierarchical names as a tree with one node per path part, and finds nodes again by path.
// HDB_NAMESPACE owns the nodes through m_names, while a parent holds plain pointers to its
// children in m_children and m_by_leaf. Below the root, nodes are made by use, which answers the
// existing node for a repeated leaf, so a parent has one child per leaf text. A node's id is its
// position in m_by_id, with the root at 0.
HDB_INSTANCE_NAME::HDB_INSTANCE_NAME(HDB_NAMESPACE* ns, HDB_INSTANCE_NAME* parent, std::string leaf, uint32_t id)
    : m_namespace(ns), m_parent(parent), m_leaf(std::move(leaf)), m_id(id)
{
}

HDB_INSTANCE_NAME::~HDB_INSTANCE_NAME() = default;

// Climbs towards the root, then writes the parts in reverse, leaving out the root's own name. For
// c below b below a, the leaf format gives c, the full one |a|b|c and any other a|b|c. The root
// itself gives | in full format and an empty text in the short one.
void HDB_INSTANCE_NAME::get_short_hpath(std::string& out, HDB_HPATH_FORMAT_TYPE format) const
{
    out.clear();
    if (format == HDB_HPATH_LEAF) {
        out = m_leaf;
        return;
    }
    std::vector<const HDB_INSTANCE_NAME*> chain;
    for (const HDB_INSTANCE_NAME* n = this; n && !n->is_root(); n = n->m_parent) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (format == HDB_HPATH_FULL || it != chain.rbegin()) out += '|';
        out += (*it)->m_leaf;
    }
    if (format == HDB_HPATH_FULL && chain.empty()) out = "|";
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::find_child(const std::string& leaf) const
{
    auto it = m_by_leaf.find(leaf);
    return it == m_by_leaf.end() ? nullptr : it->second;
}

// Descends one part per turn, starting below this name. An empty part gives null, so a leading,
// trailing or doubled bar fails, as in a||b.
HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::find_in_descendants(const std::string& path) const
{
    const HDB_INSTANCE_NAME* n = this;
    size_t start = 0;
    if (path.empty()) return nullptr;
    while (n) {
        size_t bar = path.find('|', start);
        std::string part = path.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (part.empty()) return nullptr;
        n = n->find_child(part);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return const_cast<HDB_INSTANCE_NAME*>(n);
}

namespace {

// The unsigned char casts matter: std::toupper is undefined for negative values other than EOF,
// which bytes above 127 can become.
bool same_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

} // namespace

// Unlike the overload above, this accepts a leading bar, but only when called on the root. With
// HDB_SCOPE_CHILDREN, a text containing a bar gives null.
HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::find_in_descendants(const std::string& text, bool ignore_case,
                                                          HDB_SCOPE_ENUM scope) const
{
    auto child = [&](const HDB_INSTANCE_NAME* n, const std::string& leaf) -> HDB_INSTANCE_NAME* {
        if (!ignore_case) return n->find_child(leaf);
        // m_by_leaf is keyed by exact text, so this scans the children in creation order; with
        // both Clk and CLK present, the one made first wins.
        for (HDB_INSTANCE_NAME* c : n->m_children)
            if (same_ignoring_case(c->m_leaf, leaf)) return c;
        return nullptr;
    };
    if (text.empty()) return nullptr;
    if (scope == HDB_SCOPE_CHILDREN) return text.find('|') == std::string::npos ? child(this, text) : nullptr;
    if (scope != HDB_SCOPE_DESCENDANTS) return nullptr;
    size_t start = 0;
    if (text[0] == '|') {
        if (!is_root()) return nullptr;
        start = 1;
    }
    const HDB_INSTANCE_NAME* n = this;
    for (;;) {
        const size_t bar = text.find('|', start);
        const std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (part.empty()) return nullptr;
        n = child(n, part);
        if (!n || bar == std::string::npos) return const_cast<HDB_INSTANCE_NAME*>(n);
        start = bar + 1;
    }
}

HDB_NAMESPACE::HDB_NAMESPACE(std::string root_name)
{
    // The root bypasses use, which refuses an empty leaf, so its name may be empty. It must enter
    // m_by_id first to match id 0.
    m_names.emplace_back(new HDB_INSTANCE_NAME(this, nullptr, std::move(root_name), 0));
    m_root = m_names.back().get();
    m_by_id.push_back(m_root);
}

HDB_NAMESPACE::~HDB_NAMESPACE() = default;

// Finds or creates a child; a null parent means the root. A leaf containing a bar is refused
// because path lookups would split it.
HDB_INSTANCE_NAME* HDB_NAMESPACE::use(HDB_INSTANCE_NAME* parent, const std::string& leaf)
{
    if (leaf.empty() || leaf.find('|') != std::string::npos) return nullptr;
    if (parent == nullptr) parent = m_root;
    if (parent->m_namespace != this) return nullptr;
    if (HDB_INSTANCE_NAME* found = parent->find_child(leaf)) return found;
    // Taken before the push, so the id equals the index the node is about to get.
    uint32_t id = static_cast<uint32_t>(m_by_id.size());
    m_names.emplace_back(new HDB_INSTANCE_NAME(this, parent, leaf, id));
    HDB_INSTANCE_NAME* n = m_names.back().get();
    m_by_id.push_back(n);
    parent->m_children.push_back(n);
    parent->m_by_leaf.emplace(leaf, n);
    return n;
}

// Parts created before a failure stay: a||b answers null but leaves a in the tree.
HDB_INSTANCE_NAME* HDB_NAMESPACE::use_path(const std::string& path)
{
    if (path.empty()) return nullptr;
    HDB_INSTANCE_NAME* n = m_root;
    size_t start = 0;
    for (;;) {
        size_t bar = path.find('|', start);
        n = use(n, path.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!n || bar == std::string::npos) return n;
        start = bar + 1;
    }
}

HDB_INSTANCE_NAME* HDB_NAMESPACE::find_path(const std::string& path) const { return m_root->find_in_descendants(path); }

// With clk and clk~1 present, base clk gives clk~2. Testing with find_child is needed because use
// would quietly answer the existing node.
HDB_INSTANCE_NAME* HDB_NAMESPACE::use_unique(HDB_INSTANCE_NAME* parent, const std::string& base)
{
    if (parent == nullptr) parent = m_root;
    if (!parent->find_child(base)) return use(parent, base);
    for (uint32_t k = 1;; ++k) {
        std::string leaf = base + "~" + std::to_string(k);
        if (!parent->find_child(leaf)) return use(parent, leaf);
    }
}
