// The argument parser: reads a command's words against its definition.
//
// One pass over the words fills the option values (option words through
// the definition's translator, the other words into the positional rows);
// then the required options and the groups are checked. The first fault
// ends the parse with one sentence in the interpreter result.
#include "ktcl.h"
#include "ktcl/ktcl_internal.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct ROW {
    uint32_t id = 0;
    uint32_t kind = 0;
    bool positional = false;
    bool optional = false;
    std::string name;
    std::vector<uint32_t> values;          // the value list, in list order
    std::vector<std::string> value_names;  // their names
};

const char* const HELP_NAMES[] = {"h", "help", "long_help"};

bool is_help_id(int id) { return id == KTCL_HELP_H || id == KTCL_HELP_HELP || id == KTCL_HELP_LONG_HELP; }

const char* kind_placeholder(uint32_t kind)
{
    switch (kind) {
    case KTCL_ARG_KIND_TEXT: return "<text>";
    case KTCL_ARG_KIND_INT: return "<integer>";
    case KTCL_ARG_KIND_UINT: return "<unsigned>";
    case KTCL_ARG_KIND_TEXT_LIST: return "<list>";
    default: return "";
    }
}

std::string join(const std::vector<std::string>& items, const char* sep)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// "a", "a and b", "a, b and c".
std::string join_and(const std::vector<std::string>& items)
{
    if (items.size() <= 1) return join(items, "");
    std::vector<std::string> head(items.begin(), items.end() - 1);
    return join(head, ", ") + " and " + items.back();
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Decimal or 0x hexadecimal, optional sign, blanks around. No octal: a
// leading zero is decimal.
enum class NUMBER { OK, NOT_A_NUMBER, OUT_OF_RANGE };
NUMBER parse_number(const char* s, long long* out)
{
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    unsigned long long v = 0;
    bool any = false, overflow = false;
    for (; *s; ++s) {
        int d;
        unsigned char c = static_cast<unsigned char>(*s);
        if (std::isdigit(c)) d = c - '0';
        else if (base == 16 && std::isxdigit(c)) d = std::tolower(c) - 'a' + 10;
        else break;
        any = true;
        if (v > (ULLONG_MAX - d) / base) overflow = true;
        else v = v * base + d;
    }
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    if (!any || *s) return NUMBER::NOT_A_NUMBER;
    if (overflow || v > static_cast<unsigned long long>(LLONG_MAX)) return NUMBER::OUT_OF_RANGE;
    *out = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return NUMBER::OK;
}

bool read_int32(const std::string& text, int32_t* out)
{
    long long v;
    if (parse_number(text.c_str(), &v) != NUMBER::OK || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool read_uint32(const std::string& text, uint32_t* out)
{
    long long v;
    if (parse_number(text.c_str(), &v) != NUMBER::OK || v < 0 || v > static_cast<long long>(UINT32_MAX)) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// A word that begins with "-" but reads as a value while a positional row
// is free: a lone "-" and negative numbers.
bool looks_like_value(const char* w)
{
    return w[1] == '\0' || std::isdigit(static_cast<unsigned char>(w[1])) || w[1] == '.';
}

struct PARSE_ERROR {
    std::string text;
};

} // namespace

// ---- the command object ---------------------------------------------------

struct KTCL_CMD::IMPL {
    const KTCL_CMD_DEFINITION* def = nullptr;
    std::vector<ROW> rows;
    std::vector<size_t> positional;   // row indexes, in row order
    std::vector<std::vector<uint32_t>> exclusive, require_one_of;

    const ROW* find(int id) const
    {
        for (const ROW& r : rows)
            if (static_cast<int>(r.id) == id) return &r;
        return nullptr;
    }
    std::string label(const ROW& r) const { return r.positional ? "<" + r.name + ">" : "-" + r.name; }
    std::string group_labels(const std::vector<uint32_t>& g) const
    {
        std::vector<std::string> names;
        for (uint32_t id : g)
            if (const ROW* r = find(static_cast<int>(id))) names.push_back(label(*r));
        return join(names, ", ");
    }
    bool both_kinds(const std::vector<uint32_t>& g) const
    {
        auto same = [&](const std::vector<uint32_t>& o) {
            std::vector<uint32_t> a = g, b = o;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            return a == b;
        };
        return std::any_of(exclusive.begin(), exclusive.end(), same) &&
               std::any_of(require_one_of.begin(), require_one_of.end(), same);
    }
};

namespace {
std::vector<std::vector<uint32_t>> read_groups(KTCL_GROUP_LIST list, const KTCL_CMD::IMPL& c)
{
    std::vector<std::vector<uint32_t>> out;
    for (; list && *list; ++list) {
        std::vector<uint32_t> g;
        for (const uint32_t* id = *list; *id; ++id) {
            const ROW* r = c.find(static_cast<int>(*id));
            if (!r || r->positional) INTERNAL_FAIL("option groups name only options of the command given by name",
                                                   FITTER_MODULE_TAG);
            g.push_back(*id);
        }
        out.push_back(std::move(g));
    }
    return out;
}
} // namespace

KTCL_CMD::KTCL_CMD(const KTCL_CMD_DEFINITION* definition) : m_impl(nullptr)
{
    if (!definition) INTERNAL_FAIL("definition != 0", FITTER_MODULE_TAG);
    HOST::journal("KTCL_CMD::KTCL_CMD", definition->command);
    if (!definition->command || !definition->arg_id_to_name || !definition->arg_name_to_id)
        INTERNAL_FAIL("a command definition needs its command name and both option translators", FITTER_MODULE_TAG);
    std::unique_ptr<IMPL> impl(new IMPL);
    impl->def = definition;
    for (const KTCL_ARG_DEFINITION* a = definition->args; a && a->id != 0; ++a) {
        ROW r;
        r.id = a->id;
        r.kind = a->kind;
        r.positional = a->positional != 0;
        r.optional = a->optional != 0;
        if (r.kind != KTCL_ARG_KIND_FLAG && r.kind != KTCL_ARG_KIND_TEXT && r.kind != KTCL_ARG_KIND_INT &&
            r.kind != KTCL_ARG_KIND_UINT && r.kind != KTCL_ARG_KIND_TEXT_LIST)
            INTERNAL_FAIL("option row of an unknown kind", FITTER_MODULE_TAG);
        if (r.positional && r.kind == KTCL_ARG_KIND_FLAG) INTERNAL_FAIL("a flag cannot be positional",
                                                                        FITTER_MODULE_TAG);
        if (is_help_id(static_cast<int>(r.id))) INTERNAL_FAIL("the help options have no option row", FITTER_MODULE_TAG);
        if (impl->find(static_cast<int>(r.id))) INTERNAL_FAIL("option row id given twice", FITTER_MODULE_TAG);
        const char* name = definition->arg_id_to_name(static_cast<int>(r.id));
        if (!name || !*name) INTERNAL_FAIL("option row without a name", FITTER_MODULE_TAG);
        r.name = name;
        if (a->allowed_values) {
            if (r.kind != KTCL_ARG_KIND_TEXT) INTERNAL_FAIL("only text options have value lists", FITTER_MODULE_TAG);
            if (!definition->value_id_to_name || !definition->value_name_to_id)
                INTERNAL_FAIL("a value list needs the definition's value translators", FITTER_MODULE_TAG);
            for (const uint32_t* v = a->allowed_values; *v; ++v) {
                const char* vn = definition->value_id_to_name(static_cast<int>(*v));
                r.values.push_back(*v);
                r.value_names.push_back(vn ? vn : "");
            }
        }
        impl->rows.push_back(std::move(r));
        if (impl->rows.back().positional) impl->positional.push_back(impl->rows.size() - 1);
    }
    impl->exclusive = read_groups(definition->exclusive_groups, *impl);
    impl->require_one_of = read_groups(definition->require_one_of_groups, *impl);
    m_impl = impl.release();
}

KTCL_CMD::~KTCL_CMD() { delete m_impl; }

const KTCL_CMD_DEFINITION* KTCL_CMD::get_definition() const { return m_impl->def; }
const char* KTCL_CMD::get_name() const { return m_impl->def->command; }

std::string KTCL_CMD::get_usage(bool long_help, const char* called_as) const
{
    const IMPL& c = *m_impl;
    std::string usage = std::string("usage: ") + (called_as && *called_as ? called_as : c.def->command);
    std::vector<std::pair<std::string, std::string>> lines;
    for (int pass = 0; pass < 2; ++pass) {
        for (const ROW& r : c.rows) {
            if (r.positional != (pass == 1)) continue;
            std::string word = c.label(r);
            if (!r.positional && r.kind != KTCL_ARG_KIND_FLAG) word += std::string(" ") + kind_placeholder(r.kind);
            usage += " " + (r.optional ? "[" + word + "]" : word);
            std::string what = r.optional ? "optional" : "required";
            if (r.positional) what += std::string(", positional ") + kind_placeholder(r.kind);
            if (r.kind == KTCL_ARG_KIND_FLAG) what += " flag";
            if (!r.values.empty()) what += ", one of: " + join(r.value_names, ", ");
            if (r.kind == KTCL_ARG_KIND_TEXT_LIST) what += ", may be repeated";
            lines.push_back({word, what});
        }
    }
    size_t width = 0;
    for (const auto& l : lines) width = std::max(width, l.first.size());
    std::string out = usage;
    if (!lines.empty()) out += "\noptions:";
    for (const auto& l : lines) out += "\n  " + l.first + std::string(width - l.first.size() + 2, ' ') + l.second;
    for (const auto& g : c.exclusive) {
        if (c.both_kinds(g)) out += "\nexactly one of " + c.group_labels(g) + " must be given";
        else out += "\nat most one of " + c.group_labels(g) + " may be given";
    }
    for (const auto& g : c.require_one_of)
        if (!c.both_kinds(g)) out += "\nat least one of " + c.group_labels(g) + " must be given";
    out += "\nhelp: -h, -help or -long_help";
    if (long_help) {
        if (c.def->package) out += std::string("\npackage: ") + c.def->package;
        out += "\nvalues: <text> any text, <integer> a signed 32-bit integer, <unsigned> an unsigned 32-bit"
               " integer, <list> a Tcl list of texts (numbers in decimal or 0x hexadecimal)";
        out += "\noption names may be shortened to any unique prefix";
        if (!c.positional.empty()) out += "\nwords after -- are positional values, even when they begin with -";
    }
    return out;
}

// ---- the parsed arguments ---------------------------------------------------

namespace {
struct VALUE {
    bool given = false;
    uint32_t kind = 0;
    std::string text;
    Tcl_Obj* obj = nullptr;
    long long number = 0;
    int value_id = 0;
    bool has_list = false;
    std::vector<std::string> list;
};
} // namespace

struct KTCL_ARGS::IMPL {
    std::map<int, VALUE> values;
    std::string message;

    void clear()
    {
        for (auto& v : values)
            if (v.second.obj) Tcl_DecrRefCount(v.second.obj);
        values.clear();
        message.clear();
    }
    const VALUE* find(int id) const
    {
        auto it = values.find(id);
        return it == values.end() || !it->second.given ? nullptr : &it->second;
    }
};

KTCL_ARGS::KTCL_ARGS() : m_impl(new IMPL) {}
KTCL_ARGS::~KTCL_ARGS()
{
    m_impl->clear();
    delete m_impl;
}

namespace {

class PARSER {
public:
    PARSER(const KTCL_CMD::IMPL& c, KTCL_ARGS::IMPL& out, std::string command) : m_c(c), m_out(out), m_cmd(std::move(command)) {}

    // Fills the values; answers the help id when help was asked for, else 0.
    int scan(int objc, Tcl_Obj* const objv[])
    {
        size_t next_positional = 0;
        bool only_values = false;
        for (int i = 1; i < objc; ++i) {
            const char* w = Tcl_GetString(objv[i]);
            if (!only_values && std::strcmp(w, "--") == 0) {
                only_values = true;
                continue;
            }
            const bool free_positional = next_positional < m_c.positional.size();
            const bool option_word = !only_values && w[0] == '-' && !(free_positional && looks_like_value(w));
            if (!option_word) {
                if (!free_positional) too_many_values(w);
                store(m_c.rows[m_c.positional[next_positional++]], objv[i]);
                continue;
            }
            const char* name = w + 1;
            const int id = m_c.def->arg_name_to_id(name);
            if (!*name) fail("missing option name after \"-\" in command " + m_cmd);
            if (is_help_id(id)) return id;
            const ROW* r = m_c.find(id);
            if (!r || r->positional) unknown_option(name);
            if (r->kind == KTCL_ARG_KIND_FLAG) {
                VALUE& v = m_out.values[id];
                if (v.given) fail("option -" + r->name + " of command " + m_cmd + " is given twice");
                v.given = true;
                v.kind = r->kind;
                continue;
            }
            if (i + 1 >= objc) fail("missing value for option -" + r->name + " of command " + m_cmd);
            store(*r, objv[++i]);
        }
        return 0;
    }

    void check()
    {
        std::vector<std::string> missing;
        for (const ROW& r : m_c.rows)
            if (!r.optional && !m_out.find(static_cast<int>(r.id))) missing.push_back(m_c.label(r));
        if (!missing.empty()) {
            bool one = missing.size() == 1;
            bool positional_only = one && missing[0][0] == '<';
            fail(std::string("missing required ") + (positional_only ? "positional value " : one ? "option " : "options ") +
                 join(missing, ", ") + " of command " + m_cmd);
        }
        for (const auto& g : m_c.exclusive) {
            std::vector<std::string> given;
            for (uint32_t id : g)
                if (m_out.find(static_cast<int>(id))) given.push_back(m_c.label(*m_c.find(static_cast<int>(id))));
            if (given.size() > 1)
                fail("options " + join_and(given) + " of command " + m_cmd + " exclude each other: give " +
                     (m_c.both_kinds(g) ? "exactly" : "at most") + " one of " + m_c.group_labels(g));
        }
        for (const auto& g : m_c.require_one_of) {
            bool any = std::any_of(g.begin(), g.end(), [&](uint32_t id) { return m_out.find(static_cast<int>(id)) != nullptr; });
            if (!any)
                fail("command " + m_cmd + " needs " + (m_c.both_kinds(g) ? "exactly" : "at least") + " one of the options " +
                     m_c.group_labels(g));
        }
    }

private:
    [[noreturn]] void fail(const std::string& text) { throw PARSE_ERROR{text}; }

    std::string what(const ROW& r) const
    {
        return (r.positional ? "positional value " + m_c.label(r) : "option -" + r.name) + " of command " + m_cmd;
    }

    void too_many_values(const char* w)
    {
        if (m_c.positional.empty())
            fail("unexpected value " + quoted(w) + " for command " + m_cmd + ", which takes no positional values");
        fail("too many positional values for command " + m_cmd + ": it takes at most " +
             std::to_string(m_c.positional.size()) + ", " + quoted(w) + " is extra");
    }

    // The translator answered 0 (or an id the command does not accept):
    // an ambiguous prefix names its candidates.
    void unknown_option(const char* name)
    {
        std::vector<std::string> candidates, named;
        const size_t n = std::strlen(name);
        for (const ROW& r : m_c.rows) {
            if (r.positional) continue;
            named.push_back("-" + r.name);
            if (r.name.compare(0, n, name) == 0) candidates.push_back("-" + r.name);
        }
        for (const char* h : HELP_NAMES)
            if (std::strncmp(h, name, n) == 0) candidates.push_back(std::string("-") + h);
        std::string word = std::string("-") + name;
        if (candidates.size() > 1)
            fail("ambiguous option " + word + " of command " + m_cmd + ": could be " + join(candidates, ", "));
        for (const ROW& r : m_c.rows)
            if (r.positional && r.name == name)
                fail("unknown option " + word + " of command " + m_cmd + ": " + r.name +
                     " is given by position, without an option word");
        if (named.empty()) fail("unknown option " + word + " of command " + m_cmd + ", which takes no options");
        fail("unknown option " + word + " of command " + m_cmd + ": its options are " + join(named, ", "));
    }

    void store(const ROW& r, Tcl_Obj* obj)
    {
        VALUE& v = m_out.values[static_cast<int>(r.id)];
        if (v.given && r.kind != KTCL_ARG_KIND_TEXT_LIST) fail(what(r) + " is given twice");
        const std::string text = Tcl_GetString(obj);
        if (r.kind == KTCL_ARG_KIND_INT || r.kind == KTCL_ARG_KIND_UINT) {
            const bool is_unsigned = r.kind == KTCL_ARG_KIND_UINT;
            const char* expects = is_unsigned ? " expects an unsigned integer, got " : " expects an integer, got ";
            long long n;
            NUMBER res = parse_number(text.c_str(), &n);
            if (res == NUMBER::NOT_A_NUMBER) fail(what(r) + expects + quoted(text));
            if (is_unsigned && res == NUMBER::OK && n < 0) fail(what(r) + expects + "the negative value " + text);
            const long long lo = is_unsigned ? 0 : INT32_MIN, hi = is_unsigned ? UINT32_MAX : INT32_MAX;
            if (res == NUMBER::OUT_OF_RANGE || n < lo || n > hi)
                fail(what(r) + " expects a 32-bit " + (is_unsigned ? "unsigned " : "") + "integer, got the out-of-range value " + text);
            v.number = n;
        }
        if (!r.values.empty()) {
            const int id = m_c.def->value_name_to_id(text.c_str());
            if (id == 0 || std::find(r.values.begin(), r.values.end(), static_cast<uint32_t>(id)) == r.values.end())
                fail(what(r) + " does not accept " + quoted(text) + ": use one of " + join(r.value_names, ", "));
            v.value_id = id;
        }
        if (r.kind == KTCL_ARG_KIND_TEXT_LIST) {
            int n = 0;
            Tcl_Obj** elems = nullptr;
            if (Tcl_ListObjGetElements(nullptr, obj, &n, &elems) != TCL_OK) fail(what(r) + " expects a Tcl list, got " + quoted(text));
            for (int i = 0; i < n; ++i) v.list.push_back(Tcl_GetString(elems[i]));
            v.has_list = true;
            if (v.given) return; // the first word stays the option's text and object
        }
        v.given = true;
        v.kind = r.kind;
        v.text = text;
        Tcl_IncrRefCount(obj);
        v.obj = obj;
    }

    const KTCL_CMD::IMPL& m_c;
    KTCL_ARGS::IMPL& m_out;
    std::string m_cmd;
};

} // namespace

int KTCL_ARGS::process_tcl_command_arguments(const KTCL_CMD* cmd, bool* stop, int objc, Tcl_Obj* const objv[])
{
    if (!cmd) INTERNAL_FAIL("cmd != 0", FITTER_MODULE_TAG);
    if (objc > 0 && !objv) INTERNAL_FAIL("objv != 0", FITTER_MODULE_TAG);
    const KTCL_CMD::IMPL& c = *cmd->m_impl;
    HOST::journal("KTCL_ARGS::process_tcl_command_arguments", c.def->command, objc);
    m_impl->clear();
    // Name the command as the user typed it (an alias shares a definition).
    std::string command = objc > 0 ? HOST::KTCL_DETAIL::name_tail(Tcl_GetString(objv[0])) : std::string(c.def->command);
    Tcl_Interp* interp = HOST::KTCL_DETAIL::interp();
    PARSER parser(c, *m_impl, command);
    try {
        if (int help = parser.scan(objc, objv)) {
            m_impl->clear();
            m_impl->message = cmd->get_usage(help == KTCL_HELP_LONG_HELP, command.c_str());
            if (stop) *stop = true;
            if (interp) {
                HOST::KTCL_DETAIL::set_result(interp, m_impl->message);
                // A script shows no results: the help is printed for it.
                if (!HOST::KTCL_DETAIL::shell_running())
                    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) {
                        const std::string line = m_impl->message + "\n";
                        Tcl_WriteChars(out, line.c_str(), static_cast<int>(line.size()));
                        Tcl_Flush(out);
                    }
            }
            return TCL_OK;
        }
        parser.check();
    } catch (const PARSE_ERROR& e) {
        m_impl->clear();
        m_impl->message = e.text;
        if (interp) HOST::KTCL_DETAIL::set_error(interp, e.text, "ARGS");
        return TCL_ERROR;
    }
    return TCL_OK;
}

const std::string& KTCL_ARGS::get_message() const { return m_impl->message; }

bool KTCL_ARGS::is_option_specified_by_user(int id) const { return m_impl->find(id) != nullptr; }

bool KTCL_ARGS::get_no_arg_option(int id) const { return m_impl->find(id) != nullptr; }

const char* KTCL_ARGS::get_one_arg_option(int id) const
{
    const VALUE* v = m_impl->find(id);
    return v ? v->text.c_str() : "";
}

int32_t KTCL_ARGS::get_int_arg_option(int id, bool* given) const
{
    const VALUE* v = m_impl->find(id);
    int32_t out = 0;
    bool ok = false;
    if (v && v->kind == KTCL_ARG_KIND_INT) {
        out = static_cast<int32_t>(v->number);
        ok = true;
    } else if (v && v->kind != KTCL_ARG_KIND_FLAG) {
        ok = read_int32(v->text, &out);
        if (!ok) out = 0;
    }
    if (given) *given = ok;
    return out;
}

uint32_t KTCL_ARGS::get_uint_arg_option(int id, bool* given) const
{
    const VALUE* v = m_impl->find(id);
    uint32_t out = 0;
    bool ok = false;
    if (v && v->kind == KTCL_ARG_KIND_UINT) {
        out = static_cast<uint32_t>(v->number);
        ok = true;
    } else if (v && v->kind != KTCL_ARG_KIND_FLAG) {
        ok = read_uint32(v->text, &out);
        if (!ok) out = 0;
    }
    if (given) *given = ok;
    return out;
}

int KTCL_ARGS::get_enum_arg_option(int id, bool* given) const
{
    const VALUE* v = m_impl->find(id);
    if (given) *given = v && v->value_id != 0;
    return v ? v->value_id : 0;
}

Tcl_Obj* KTCL_ARGS::get_tcl_obj_one_arg_option(int id) const
{
    const VALUE* v = m_impl->find(id);
    return v ? v->obj : nullptr;
}

const std::vector<std::string>* KTCL_ARGS::get_mult_arg_option(int id) const
{
    const VALUE* v = m_impl->find(id);
    return v && v->has_list ? &v->list : nullptr;
}

const char* KTCL_ARGS::get_one_arg_pos_option(int id) const { return get_one_arg_option(id); }
int32_t KTCL_ARGS::get_int_arg_pos_option(int id, bool* given) const { return get_int_arg_option(id, given); }
uint32_t KTCL_ARGS::get_uint_arg_pos_option(int id, bool* given) const { return get_uint_arg_option(id, given); }
