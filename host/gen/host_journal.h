#pragma once
// The stand-in host's call journal and fault injection.
//
// Every host entry point that a library calls appends one line
// "name(arg, ...)" to the journal; tests compare it with a table. Any
// journaled operation with a verdict can be made to fail by name, and any
// boolean query can have its answer flipped, from a test or from the
// setting "host_fail_ops" (a comma-separated list of names).
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace HOST {

void journal_line(std::string line);
const std::vector<std::string>& journal_lines();
void journal_clear();
// Lines whose call name (text before '(') is in the list, in order.
std::vector<std::string> journal_filtered(const std::vector<std::string>& names);
bool journal_write(const std::string& path);
// Whether lines are kept (the default). A program run that writes no
// journal turns keeping off: a large fit journals millions of calls. Fault
// injection by name still works while lines are dropped.
void journal_set_keeping(bool keep);
// True while a line would be kept or a call name could throw.
bool journal_wanted();

namespace detail {
inline void journal_arg(std::ostringstream& os, const char* s) { os << (s ? s : "null"); }
inline void journal_arg(std::ostringstream& os, const std::string& s) { os << s; }
inline void journal_arg(std::ostringstream& os, bool b) { os << (b ? "true" : "false"); }
inline void journal_arg(std::ostringstream& os, std::nullptr_t) { os << "null"; }
template <class T> void journal_arg(std::ostringstream& os, const T& v) { os << v; }
} // namespace detail

// Records "name(a, b, ...)".
template <class... A> void journal(const char* name, const A&... args)
{
    if (!journal_wanted()) return;
    std::ostringstream os;
    os << name << '(';
    bool first = true;
    ((os << (first ? "" : ", "), detail::journal_arg(os, args), first = false), ...);
    os << ')';
    journal_line(os.str());
}

// Fault injection. `fail` marks a name; `injected` asks it.
void fault_inject(const std::string& name);
void fault_remove(const std::string& name);
void fault_clear();
bool injected(const std::string& name);
// The counted form: the next `calls` calls of `name` fail, each with
// `status` (the operation's own failure code). `consume_fault` is the
// operation's question: true, with the status, while calls remain (and one
// is used up). Cleared by fault_clear and fault_remove too.
void fault_inject_counted(const std::string& name, int calls, int status);
bool consume_fault(const std::string& name, int& status);
// The throwing form: from now on every journaled call of `name` (the call
// name of its journal line) throws INJECTED_EXCEPTION once its line is
// recorded, as a host call that fails by an exception would. Cleared by
// fault_clear and fault_remove too.
struct INJECTED_EXCEPTION : std::runtime_error {
    explicit INJECTED_EXCEPTION(const std::string& name) : std::runtime_error("injected exception in " + name) {}
};
void fault_inject_throw(const std::string& name);

// Adds every name of a comma-separated list.
void fault_inject_list(const std::string& csv);

// The verdict of an operation after fault injection: false when injected.
inline bool verdict(const char* name, bool ok) { return injected(name) ? false : ok; }
// The answer of a boolean query after fault injection: flipped when injected.
inline bool answer(const char* name, bool value) { return injected(name) ? !value : value; }

} // namespace HOST
