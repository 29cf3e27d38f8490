#pragma once
// Checked reading of JSON values for the design-file readers: every value
// is tested for its type and range before use, and a bad one becomes one
// line naming where it is, the field, a short excerpt of the value and
// what was expected ("top.json: atom 3 (id 7 'r'): "mode" is 70000, not a
// whole number from 0 to 65535"). Nothing here lets an exception of the
// JSON library through.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>

namespace HOST {

// A value a reader cannot use; the text names the file, the object and the field.
struct JSON_VALUE_ERROR : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace JSON_CHECKED {

using json = nlohmann::json;

// Deepest nesting of lists and objects a design file may have. The
// readers and the JSON library's copy and print recurse once per level;
// the bound keeps that far below any stack. A fitted design's deepest
// routing tree takes two levels per routing element on its longest path.
constexpr int MAX_NESTING = 4096;

// The deepest nesting in a JSON text, found without parsing it (strings
// skipped); stops early once `limit` is passed. `line` gets the line where
// the deepest (or the first too deep) level opens.
int nesting_depth(const std::string& text, int limit, int* line);

// The value printed, cut to about `max` characters ("..." when cut).
std::string excerpt(const json& v, std::size_t max = 40);

// A name or text for a message, cut to about `max` characters ("..." when cut).
std::string clip(const std::string& s, std::size_t max = 60);

// The text of a JSON library exception without its "[json.exception...] " tag.
std::string library_reason(const std::exception& e);

[[noreturn]] void bad(const std::string& where, const char* field, const json& v, const std::string& expected);

// Members of an object by field name; `where` names the object.
bool has(const json& o, const char* field);
const json& need(const json& o, const char* field, const std::string& where);
const json& object(const json& v, const std::string& where, const char* field);
const json& list(const json& v, const std::string& where, const char* field);

// A whole number in [lo, hi] (the JSON value itself, not a member).
long long whole(const json& v, const std::string& where, const char* field, long long lo, long long hi);
unsigned long long whole_u64(const json& v, const std::string& where, const char* field);
double real(const json& v, const std::string& where, const char* field);
std::string text(const json& v, const std::string& where, const char* field);
bool flag(const json& v, const std::string& where, const char* field);

// The member forms: `field` of object `o`.
inline long long whole_at(const json& o, const char* field, const std::string& where, long long lo, long long hi)
{
    return whole(need(o, field, where), where, field, lo, hi);
}
inline std::string text_at(const json& o, const char* field, const std::string& where)
{
    return text(need(o, field, where), where, field);
}
// Optional members: `dflt` when the object has no such member.
inline long long whole_or(const json& o, const char* field, long long dflt, const std::string& where, long long lo,
                          long long hi)
{
    return has(o, field) ? whole(o.at(field), where, field, lo, hi) : dflt;
}
inline std::string text_or(const json& o, const char* field, const std::string& dflt, const std::string& where)
{
    return has(o, field) ? text(o.at(field), where, field) : dflt;
}
inline bool flag_or(const json& o, const char* field, bool dflt, const std::string& where)
{
    return has(o, field) ? flag(o.at(field), where, field) : dflt;
}

} // namespace JSON_CHECKED
} // namespace HOST
