/*
 * Turns parsed JSON values into plain C++ values, or throws JSON_VALUE_ERROR with a single
 * message. The typed readers test a value's kind, and its range where there is one, and hand a
 * misfit to bad(), which builds the message from the place, the field and an excerpt.
 * nesting_depth() works on the raw text instead, so it can run ahead of the parser and of emit(),
 * which recurses. No state is kept between calls.
 */
#include "cdb/cdb_json_checked.h"

#include <cmath>
#include <limits>

namespace HOST {
namespace JSON_CHECKED {

// One scan counts opening brackets against closing ones without checking that their kinds match;
// that is left to the parser. `line` may be null, and it is not written when the text opens no
// list or object. For "[[1],[2]]" the result is 2.
int nesting_depth(const std::string& text, int limit, int* line)
{
    int depth = 0, deepest = 0, at_line = 1;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++at_line;
        if (in_string) {
            if (c == '\\') ++i; // the escaped character cannot end the string
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The strict comparison keeps the line of the first place that reaches a depth; later
            // places equally deep don't move it.
            if (++depth > deepest) {
                deepest = depth;
                if (line) *line = at_line;
                if (deepest > limit) return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

namespace {

// Prints at most about `max` characters; each level prints at least one,
// so the recursion is no deeper than `max`.
void emit(const json& v, std::string& out, std::size_t max)
{
    // Output may run past `max`. That overshoot is how excerpt() learns that something was cut, so
    // the early returns may leave brackets unclosed.
    if (out.size() > max) return;
    if (v.is_array() || v.is_object()) {
        out += v.is_array() ? '[' : '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (out.size() > max) return;
            if (!first) out += ", ";
            first = false;
            if (v.is_object()) {
                // The key is wrapped in a json string so that it gets the same quoting, escaping
                // and shortening as a string value.
                emit(json(it.key().substr(0, max)), out, max);
                out += ": ";
            }
            emit(it.value(), out, max);
        }
        out += v.is_array() ? ']' : '}';
    } else if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // Cutting by bytes can split a UTF-8 character, and a plain dump would throw on that; the
        // replace handler substitutes it. The two added quotes push a cut string past `max`: 100
        // bytes with max 40 print as at least 42, so excerpt() still adds its dots.
        out += json(s.size() > max ? s.substr(0, max) : s).dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
        out += v.dump();
    }
}

std::string kind_of(const json& v)
{
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a text";
    case json::value_t::boolean: return "true or false";
    default: return "a number";
    }
}

} // namespace

std::string excerpt(const json& v, std::size_t max)
{
    std::string out;
    emit(v, out, max);
    // With max 40 the longest result is 43 characters, dots included.
    if (out.size() > max) {
        out.resize(max);
        out += "...";
    }
    return out;
}

std::string clip(const std::string& s, std::size_t max)
{
    return s.size() <= max ? s : s.substr(0, max) + "...";
}

std::string library_reason(const std::exception& e)
{
    std::string s = e.what();
    // The tag is 16 characters up to its last fixed dot. If no "] " follows, the message is kept
    // whole.
    if (s.compare(0, 16, "[json.exception.") == 0) {
        const std::size_t close = s.find("] ");
        if (close != std::string::npos) s.erase(0, close + 2);
    }
    if (s.size() > 200) s = s.substr(0, 200) + "...";
    return s;
}

void bad(const std::string& where, const char* field, const json& v, const std::string& expected)
{
    std::string text = where + ": ";
    // A null or empty `field` means the value has no name of its own, and the message says "value"
    // instead.
    if (field && *field) text += "\"" + std::string(field) + "\" is ";
    else text += "value ";
    text += excerpt(v);
    // Null, numbers and booleans show their kind by how they print; for the others an excerpt may
    // be cut, so the kind is spelled out.
    if (!v.is_null() && !v.is_number() && !v.is_boolean()) text += " (" + kind_of(v) + ")";
    throw JSON_VALUE_ERROR(text + ", not " + expected);
}

bool has(const json& o, const char* field) { return o.is_object() && o.find(field) != o.end(); }

// The result refers into `o`, so it is valid only while `o` lives and the member stays in place.
const json& need(const json& o, const char* field, const std::string& where)
{
    if (!o.is_object()) throw JSON_VALUE_ERROR(where + ": is " + excerpt(o) + ", not an object");
    auto it = o.find(field);
    if (it == o.end()) throw JSON_VALUE_ERROR(where + ": missing \"" + field + "\"");
    return *it;
}

const json& object(const json& v, const std::string& where, const char* field)
{
    if (!v.is_object()) bad(where, field, v, "an object");
    return v;
}

const json& list(const json& v, const std::string& where, const char* field)
{
    if (!v.is_array()) bad(where, field, v, "a list");
    return v;
}

long long whole(const json& v, const std::string& where, const char* field, long long lo, long long hi)
{
    auto range = [&] {
        if (lo == std::numeric_limits<long long>::min() && hi == std::numeric_limits<long long>::max())
            return std::string("a whole number");
        return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    };
    // The library counts unsigned numbers as integers too, so this case must come before the
    // signed one.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        // The test against the largest long long comes first because the cast would turn
        // 9223372036854775808 into a negative number, which could then pass as below `hi`.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) || static_cast<long long>(u) > hi)
            bad(where, field, v, range());
        if (static_cast<long long>(u) < lo) bad(where, field, v, range());
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<long long>();
        if (i < lo || i > hi) bad(where, field, v, range());
        return i;
    }
    // Reached by non-numbers and by floating-point values, so 3.0 is refused. bad() does not
    // return, hence no return here.
    bad(where, field, v, range());
}

unsigned long long whole_u64(const json& v, const std::string& where, const char* field)
{
    if (v.is_number_unsigned()) return v.get<unsigned long long>();
    // A tree built in code may hold a non-negative number in signed form; -1 falls through to the
    // error.
    if (v.is_number_integer() && v.get<long long>() >= 0) return static_cast<unsigned long long>(v.get<long long>());
    bad(where, field, v, "a whole number from 0 to 18446744073709551615");
}

double real(const json& v, const std::string& where, const char* field)
{
    // Integers pass as well: 3 is read as 3.0.
    if (!v.is_number()) bad(where, field, v, "a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) bad(where, field, v, "a finite number");
    return d;
}

std::string text(const json& v, const std::string& where, const char* field)
{
    if (!v.is_string()) bad(where, field, v, "a text");
    return v.get<std::string>();
}

bool flag(const json& v, const std::string& where, const char* field)
{
    if (!v.is_boolean()) bad(where, field, v, "true or false");
    return v.get<bool>();
}

} // namespace JSON_CHECKED
} // namespace HOST
