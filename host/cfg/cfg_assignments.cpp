// The project assignment store: project-wide and per-instance assignments
// by variable, each with the typed option view the libraries read. A value
// is checked against its variable's type when it is set, so reads never
// fail on a stored value. A second write of the same assignment changes it
// in place, so options the libraries hold stay valid.
#include "hdb_option.h"
#include "hdb_instance_name.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

// The store's own writes are not the libraries' and are not journaled.
struct HDB_ASSIGNMENT_ACCESS {
    // Writes the text without any check, so the caller must have validated it first, as
    // set_assignment does.
    static void replace_value(HDB_ASSIGNMENT& a, const std::string& value) { a.m_value = value; }
};

namespace {

// The mutex guards the other members. Project-wide assignments are keyed by variable, instance
// ones by path and variable, so each key holds one value. The maps own the assignments, and the
// options handed out to callers live and die with them.
struct STORE {
    std::mutex mutex;
    std::map<ACF_VARIABLE_TYPE_ENUM, std::unique_ptr<HDB_ASSIGNMENT>> global;
    std::map<std::pair<std::string, ACF_VARIABLE_TYPE_ENUM>, std::unique_ptr<HDB_ASSIGNMENT>> instance;
    bool project_open = false;
    // Number of successful read_lock calls not yet undone by read_unlock; assignment_reset leaves
    // it as it is.
    int read_locks = 0;
};

// Never destroyed: libraries may read assignments from static destructors.
STORE& store()
{
    static STORE* s = new STORE;
    return *s;
}

// The value type is a template argument of HDB_DERIVED_OPTION, so the run-time type has to be
// mapped case by case. A new value type needs a case here as well as in type_word and value_fits.
std::unique_ptr<HDB_OPTION> make_option(ACF_VALUE_TYPE_ENUM type, HDB_ASSIGNMENT* a)
{
    switch (type) {
    case ACF_VALUE_TYPE_BOOLEAN:
        return std::make_unique<HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>>(a);
    case ACF_VALUE_TYPE_STRING:
        return std::make_unique<HDB_DERIVED_OPTION<ACF_VALUE_TYPE_STRING, ACF_VALUE_TYPE_NONE>>(a);
    case ACF_VALUE_TYPE_TIME:
        return std::make_unique<HDB_DERIVED_OPTION<ACF_VALUE_TYPE_TIME, ACF_VALUE_TYPE_NONE>>(a);
    case ACF_VALUE_TYPE_INTEGER:
        return std::make_unique<HDB_DERIVED_OPTION<ACF_VALUE_TYPE_INTEGER, ACF_VALUE_TYPE_NONE>>(a);
    case ACF_VALUE_TYPE_DOUBLE:
        return std::make_unique<HDB_DERIVED_OPTION<ACF_VALUE_TYPE_DOUBLE, ACF_VALUE_TYPE_NONE>>(a);
    case ACF_VALUE_TYPE_ENUMERATION:
        return std::make_unique<HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>>(a);
    case ACF_VALUE_TYPE_NONE:
        break;
    }
    // set_assignment cannot get here with a typeless variable, because value_fits refuses it
    // beforehand.
    INTERNAL_FAIL("assignment of a variable without a value type", "HOST");
}

// The phrase completes the message "'x' is not ..." that set_assignment builds.
const char* type_word(ACF_VALUE_TYPE_ENUM t)
{
    switch (t) {
    case ACF_VALUE_TYPE_BOOLEAN: return "a boolean (on/off, true/false, 1/0)";
    case ACF_VALUE_TYPE_STRING: return "a text";
    case ACF_VALUE_TYPE_TIME: return "a time (a number with fs, ps, ns, us, ms or s)";
    case ACF_VALUE_TYPE_INTEGER: return "a 32-bit integer";
    case ACF_VALUE_TYPE_DOUBLE: return "a number";
    case ACF_VALUE_TYPE_ENUMERATION: return "a 16-bit enumeration number";
    case ACF_VALUE_TYPE_NONE: break;
    }
    return "a value";
}

// Uses the same parse functions as the HDB_OPTION getters, which is why those can ignore the parse
// result. The parsed values are dropped; only the text is stored.
bool value_fits(ACF_VALUE_TYPE_ENUM type, const std::string& text)
{
    bool b;
    int i;
    double d;
    long long t;
    switch (type) {
    case ACF_VALUE_TYPE_BOOLEAN: return HOST::cfg_parse_on_off(text, &b);
    case ACF_VALUE_TYPE_STRING: return true;
    case ACF_VALUE_TYPE_TIME: return HOST::cfg_parse_time_ps(text, &t);
    case ACF_VALUE_TYPE_INTEGER: return HOST::cfg_parse_int(text, &i);
    case ACF_VALUE_TYPE_DOUBLE: return HOST::cfg_parse_double(text, &d);
    // get_enum_value narrows to int16_t, so the range is enforced here: 32768 parses as an integer
    // but is refused.
    case ACF_VALUE_TYPE_ENUMERATION: return HOST::cfg_parse_int(text, &i) && i >= INT16_MIN && i <= INT16_MAX;
    case ACF_VALUE_TYPE_NONE: break;
    }
    return false;
}

// A value of the variable's type that the variable does not take.
bool value_is_legal(ACF_VARIABLE_TYPE_ENUM v, const std::string& text, std::string* error)
{
    int i = 0;
    std::string legal;
    // Answers true for other value types and also for text that does not parse, so value_fits must
    // run first to refuse the latter.
    if (acf_get_value_type(v) != ACF_VALUE_TYPE_ENUMERATION || !HOST::cfg_parse_int(text, &i) ||
        HOST::acf_enumeration_value_is_legal(v, i, &legal))
        return true;
    if (error) *error = "assignment " + std::string(acf_get_variable_name(v)) + ": '" + text + "' is not " + legal;
    return false;
}

// Checks the name, then the type, then the legal values, and touches the store only once all three
// pass. On failure the reason goes to error, which may be null. An empty instance selects the
// project-wide map.
bool set_assignment(const std::string& instance, const std::string& name, const std::string& value,
                    std::string* error)
{
    ACF_VARIABLE_TYPE_ENUM v = acf_find_variable(name);
    if (v == ACF_VARIABLE_NONE) {
        if (error) *error = "unknown assignment '" + name + "'";
        return false;
    }
    ACF_VALUE_TYPE_ENUM type = acf_get_value_type(v);
    if (!value_fits(type, value)) {
        if (error) *error = "assignment " + std::string(acf_get_variable_name(v)) + ": '" + value + "' is not " + type_word(type);
        return false;
    }
    if (!value_is_legal(v, value, error)) return false;
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    // Indexing the map creates an empty slot for a new key. The checks must therefore come
    // earlier: a refused value would otherwise leave a null entry that find_global and
    // find_instance dereference.
    std::unique_ptr<HDB_ASSIGNMENT>& slot = instance.empty() ? s.global[v] : s.instance[{instance, v}];
    if (slot)
        HDB_ASSIGNMENT_ACCESS::replace_value(*slot, value);
    else
        slot = std::make_unique<HDB_ASSIGNMENT>(v, instance, value);
    // A successful assignment marks the project as open, even after acf_set_project_open(false).
    s.project_open = true;
    return true;
}

// The lock covers just the lookup. The option is used after its release and stays valid until
// assignment_reset clears the map.
const HDB_OPTION* find_global(ACF_VARIABLE_TYPE_ENUM v)
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.global.find(v);
    return it == s.global.end() ? nullptr : it->second->get_option();
}

// Instance assignments are keyed by the instance's short path.
std::string key_of(const HDB_INSTANCE_NAME* instance)
{
    // A null instance becomes an empty key, for which find_instance answers null.
    return instance ? instance->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

// Matches the exact path: an assignment on a does not answer for a|b, and there is no fallback to
// the project-wide value.
const HDB_OPTION* find_instance(const std::string& instance, ACF_VARIABLE_TYPE_ENUM v)
{
    if (instance.empty()) return nullptr;
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.instance.find({instance, v});
    return it == s.instance.end() ? nullptr : it->second->get_option();
}

// Shared by the find_typed overloads. A variable without a value type passes, as there is nothing
// to disagree with; its lookup then finds nothing, since set_assignment cannot store one.
void check_type(ACF_VARIABLE_TYPE_ENUM v, ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type)
{
    if (second_type != ACF_VALUE_TYPE_NONE) INTERNAL_FAIL("second value type of an option is ACF_VALUE_TYPE_NONE",
                                                          "HOST");
    ACF_VALUE_TYPE_ENUM t = acf_get_value_type(v);
    if (t != ACF_VALUE_TYPE_NONE && t != value_type)
        INTERNAL_FAIL("option read with the value type of its variable", "HOST");
}

// Internal section of the stand-in: every section sees the project.
class CHILD_SECTION : public HDB_SECTION {
public:
    CHILD_SECTION(ACF_SECTION_TYPE_ENUM type) : HDB_SECTION(type, std::string()) {}
};

} // namespace

// ---- ACF_ASSIGNMENT / HDB_ASSIGNMENT --------------------------------------

ACF_ASSIGNMENT::ACF_ASSIGNMENT(ACF_VARIABLE_TYPE_ENUM variable, std::string instance, std::string value)
    : m_variable(variable), m_instance(std::move(instance)), m_value(std::move(value))
{
}

ACF_ASSIGNMENT::~ACF_ASSIGNMENT() = default;

HDB_ASSIGNMENT::HDB_ASSIGNMENT(ACF_VARIABLE_TYPE_ENUM variable, std::string instance, std::string value)
    : ACF_ASSIGNMENT(variable, std::move(instance), std::move(value))
{
    // The option receives a pointer to this assignment, so the object must keep its address; the
    // store holds it through a unique_ptr, which map changes do not move.
    m_option = make_option(acf_get_value_type(variable), this);
}

HDB_ASSIGNMENT::~HDB_ASSIGNMENT() = default;

// Applies the same two checks as set_assignment but reports failure only by false, leaving the old
// value in place. The journal entry comes first, so refused values show there too.
bool HDB_ASSIGNMENT::set_value(const std::string& value, const HDB_NAMESPACE*)
{
    HOST::journal("HDB_ASSIGNMENT::set_value", acf_get_variable_name(m_variable), m_instance, value);
    if (!value_fits(acf_get_value_type(m_variable), value) || !value_is_legal(m_variable, value, nullptr)) return false;
    m_value = value;
    return true;
}

// The 64-bit one is needed, as shifting a plain int by 32 or more is undefined. Flag 3 gives the
// mask 8.
static uint64_t flag_bit(int flag)
{
    if (flag < 0 || flag > 63) INTERNAL_FAIL("assignment flag in 0..63", "HOST");
    return uint64_t(1) << flag;
}

// Flags are kept apart from the value, so a later set_assignment on the same key leaves them set.
void HDB_ASSIGNMENT::set_flag(int flag, const HDB_NAMESPACE*)
{
    HOST::journal("HDB_ASSIGNMENT::set_flag", acf_get_variable_name(m_variable), m_instance, flag);
    m_flags |= flag_bit(flag);
}

// Clearing a flag that is not set changes nothing.
void HDB_ASSIGNMENT::clear_flag(int flag, const HDB_NAMESPACE*)
{
    HOST::journal("HDB_ASSIGNMENT::clear_flag", acf_get_variable_name(m_variable), m_instance, flag);
    m_flags &= ~flag_bit(flag);
}

bool HDB_ASSIGNMENT::get_flag(int flag) const { return (m_flags & flag_bit(flag)) != 0; }

// ---- sections ----------------------------------------------------------

HDB_SECTION::HDB_SECTION(ACF_SECTION_TYPE_ENUM type, std::string name) : m_type(type), m_name(std::move(name)) {}

HDB_SECTION::~HDB_SECTION() = default;

// A named section is never found. An unnamed one is created on the first request for its type and
// owned by m_children, so later requests answer the same pointer.
HDB_SECTION* HDB_SECTION::find_section(ACF_SECTION_TYPE_ENUM type, const std::string& name) const
{
    if (!name.empty()) return nullptr;
    std::unique_ptr<HDB_SECTION>& child = m_children[type];
    if (!child) child = std::make_unique<CHILD_SECTION>(type);
    return child.get();
}

// The name space is only tested for null; the search itself starts at the shared object from
// assignment_options.
HDB_SECTION* HDB_SECTION::find_section(const HDB_NAMESPACE* name_space, ACF_SECTION_TYPE_ENUM type,
                                       const std::string& name)
{
    HOST::journal("HDB_SECTION::find_section", static_cast<int>(type), name);
    return name_space ? HOST::assignment_options()->find_section(type, name) : nullptr;
}

HDB_OPTION_INTERFACE::HDB_OPTION_INTERFACE() : HDB_SECTION(ACF_SECTION_TYPE_DEFAULT, std::string()) {}

HDB_OPTION_INTERFACE::~HDB_OPTION_INTERFACE() = default;

// ---- options -----------------------------------------------------------

HDB_OPTION::~HDB_OPTION() = default;

// The type follows from the variable, not from the stored text.
ACF_VALUE_TYPE_ENUM HDB_OPTION::get_value_type() const { return acf_get_value_type(get_variable()); }

namespace {
// Parsing alone would not catch a mismatch: the text 1 is a valid boolean, integer and number, so
// the variable's type is compared instead.
void require_type(const HDB_OPTION& o, ACF_VALUE_TYPE_ENUM t)
{
    if (o.get_value_type() != t) INTERNAL_FAIL("option read with the value type of its variable", "HOST");
}
} // namespace

// The text is parsed on each call, so a value replaced in place is seen by the next read through
// an option already held.
bool HDB_OPTION::get_bool_value() const
{
    require_type(*this, ACF_VALUE_TYPE_BOOLEAN);
    bool b = false;
    HOST::cfg_parse_on_off(get_value_str(), &b);
    return b;
}

int HDB_OPTION::get_int_value() const
{
    require_type(*this, ACF_VALUE_TYPE_INTEGER);
    int i = 0;
    HOST::cfg_parse_int(get_value_str(), &i);
    return i;
}

int16_t HDB_OPTION::get_enum_value() const
{
    require_type(*this, ACF_VALUE_TYPE_ENUMERATION);
    int i = 0;
    HOST::cfg_parse_int(get_value_str(), &i);
    // The cast loses nothing for a value that passed value_fits, which keeps it within 16 bits.
    return static_cast<int16_t>(i);
}

double HDB_OPTION::get_double_value() const
{
    require_type(*this, ACF_VALUE_TYPE_DOUBLE);
    double d = 0;
    HOST::cfg_parse_double(get_value_str(), &d);
    return d;
}

// Passes on the reference from get_value_str, not a copy; a caller that needs the text to stay
// unchanged must copy it.
const std::string& HDB_OPTION::get_string_value() const
{
    require_type(*this, ACF_VALUE_TYPE_STRING);
    return get_value_str();
}

// The result is in picoseconds, so a time of 2 ns reads as 2000.
long long HDB_OPTION::get_time_ps_value() const
{
    require_type(*this, ACF_VALUE_TYPE_TIME);
    long long t = 0;
    HOST::cfg_parse_time_ps(get_value_str(), &t);
    return t;
}

// The section is only tested for null, and the two unnamed parameters have no effect. The value
// type is not checked here, but later by the getter through require_type.
const HDB_OPTION* HDB_OPTION::get_option(const HDB_SECTION* section, ACF_VARIABLE_TYPE_ENUM variable, bool, int)
{
    return section ? find_global(variable) : nullptr;
}

// An empty instance name gives null rather than the project-wide option.
const HDB_OPTION* HDB_OPTION::get_option(const std::string& instance, ACF_VARIABLE_TYPE_ENUM variable, bool, int)
{
    return find_instance(instance, variable);
}

const HDB_OPTION* HDB_OPTION::get_option(const HDB_NAMESPACE* name_space, ACF_VARIABLE_TYPE_ENUM variable, bool,
                                         int)
{
    return name_space ? find_global(variable) : nullptr;
}

// The pointer is turned into its path text, so two name objects with the same short path reach the
// same assignment.
const HDB_OPTION* HDB_OPTION::get_option(const HDB_INSTANCE_NAME* instance, ACF_VARIABLE_TYPE_ENUM variable, bool,
                                         int)
{
    return find_instance(key_of(instance), variable);
}

// The type check runs before the lookup, so a wrong type fails even when nothing is assigned or
// the name space is null.
const HDB_OPTION* HDB_OPTION::find_typed(const HDB_NAMESPACE* name_space, ACF_VARIABLE_TYPE_ENUM variable,
                                         ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type)
{
    check_type(variable, value_type, second_type);
    return name_space ? find_global(variable) : nullptr;
}

const HDB_OPTION* HDB_OPTION::find_typed(const HDB_INSTANCE_NAME* instance, ACF_VARIABLE_TYPE_ENUM variable,
                                         ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type)
{
    check_type(variable, value_type, second_type);
    return find_instance(key_of(instance), variable);
}

const HDB_OPTION* HDB_OPTION::find_typed(const HDB_SECTION* section, ACF_VARIABLE_TYPE_ENUM variable,
                                         ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type)
{
    check_type(variable, value_type, second_type);
    return section ? find_global(variable) : nullptr;
}

const HDB_OPTION* HDB_OPTION::find_typed(const std::string& instance, ACF_VARIABLE_TYPE_ENUM variable,
                                         ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type)
{
    check_type(variable, value_type, second_type);
    return find_instance(instance, variable);
}

// The lookup is on exactly this instance, whatever inherit says, because get_option does not use
// that parameter.
const HDB_OPTION* HDB_LOCATION_OPTION::get_option(const std::string& instance, bool inherit)
{
    return HDB_OPTION::get_option(instance, NODE_LOCATION, inherit);
}

const HDB_OPTION* HDB_LOCATION_OPTION::get_option(const HDB_INSTANCE_NAME* instance, bool inherit)
{
    return HDB_OPTION::get_option(key_of(instance), NODE_LOCATION, inherit);
}

// ---- assignment manager ------------------------------------------------

ACF_MANAGER* ACF_MANAGER::get_acf_manager()
{
    HOST::journal("ACF_MANAGER::get_acf_manager");
    // Allocated once and never deleted, so the pointer also stays valid while static objects are
    // being destroyed.
    static ACF_MANAGER* m = new ACF_MANAGER;
    return m;
}

bool ACF_MANAGER::is_project_open() const
{
    HOST::journal("ACF_MANAGER::is_project_open");
    STORE& s = store();
    bool open;
    {
        std::lock_guard<std::mutex> g(s.mutex);
        open = s.project_open;
    }
    // Called after the inner block has released the mutex, so HOST::answer does not run with the
    // store locked.
    return HOST::answer("ACF_MANAGER::is_project_open", open);
}

// Reads the project-wide value only. An unset variable and one set to an empty text both give an
// empty string.
std::string ACF_MANAGER::get_value(const ACF_MGR_INPUT_PARAMETERS& parameters) const
{
    HOST::journal("ACF_MANAGER::get_value", acf_get_variable_name(parameters.get_variable_type()));
    const HDB_OPTION* o = find_global(parameters.get_variable_type());
    return o ? o->get_value_str() : std::string();
}

// The wait argument is only journaled. The count rises only on true, so a refused call must not be
// paired with read_unlock.
bool ACF_REVISION_MANAGER::read_lock(bool wait)
{
    HOST::journal("ACF_REVISION_MANAGER::read_lock", wait);
    if (!HOST::verdict("ACF_REVISION_MANAGER::read_lock", true)) return false;
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    ++s.read_locks;
    return true;
}

// Each call undoes one successful read_lock; a call with the count at zero is an internal failure,
// which keeps the count from going negative.
void ACF_REVISION_MANAGER::read_unlock()
{
    HOST::journal("ACF_REVISION_MANAGER::read_unlock");
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.read_locks == 0) INTERNAL_FAIL("read_unlock after read_lock", "HOST");
    --s.read_locks;
}

// ---- host controls -----------------------------------------------------

namespace HOST {

bool assignment_set_global(const std::string& name, const std::string& value, std::string* error)
{
    return set_assignment(std::string(), name, value, error);
}

bool assignment_set_instance(const std::string& instance, const std::string& name, const std::string& value,
                             std::string* error)
{
    // Without this test, an empty name would select the project-wide map in set_assignment and
    // change the value for the whole project.
    if (instance.empty()) {
        if (error) *error = "assignment " + name + ": empty instance name";
        return false;
    }
    return set_assignment(instance, name, value, error);
}

// Destroys the assignments together with their options, so HDB_OPTION pointers obtained earlier
// must not be used afterwards. Held read locks stay counted.
void assignment_reset()
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.global.clear();
    s.instance.clear();
    s.project_open = false;
}

// The single root section, created on first use and never deleted; the sections that find_section
// creates below it therefore survive assignment_reset.
HDB_OPTION_INTERFACE* assignment_options()
{
    static HDB_OPTION_INTERFACE* o = new HDB_OPTION_INTERFACE;
    return o;
}

// Changes the flag alone: closing the project this way keeps its assignments readable, unlike
// assignment_reset.
void acf_set_project_open(bool open)
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.project_open = open;
}

// Two successful read_lock calls and one read_unlock give 1; zero means the calls are balanced.
int acf_read_locks_held()
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.read_locks;
}

} // namespace HOST
