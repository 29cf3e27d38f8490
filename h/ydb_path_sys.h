#pragma once
// One entry of the snapshot database's path trie: the components of a
// path and the length of their joined text, kept so that joining can
// reserve once. The database itself lives with the design database.
#include <cstddef>
#include <string>
#include <vector>

// The design database extends YDB_PATH (components, namespaces, checks).
class YDB_PATH {
public:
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
};
