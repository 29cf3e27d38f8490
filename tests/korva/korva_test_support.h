#pragma once
// Helpers the flow-library tests share: line lists, the captured debug
// lines and messages, journal filters, settings from text, the journal
// cases of sequence tests with their runner, the fixtures of a clean host,
// of a small design with the flow expert and of a shared real design, and
// what the netlist-restructuring tests build and check: the fanout-classes
// design, netlist consistency, copies of an atom and the equivalence of a
// netlist before and after an operation.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_check.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg/cfg_host.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_incremental_utility.h"
#include "fmain_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "msg/msg_host.h"
#include "sim/sim.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "yhd/yhd_host.h"

namespace KORVA_TEST {

using LINES = std::vector<std::string>;

// ---- line lists ------------------------------------------------------------------------------

inline LINES operator+(LINES a, const LINES& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline LINES cat(std::initializer_list<LINES> parts)
{
    LINES out;
    for (const LINES& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline bool has_line(const LINES& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

inline int count_of(const LINES& lines, const std::string& text)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// ---- what the host captured ------------------------------------------------------------------

// The text of every captured debug line, in order.
inline LINES debug_texts()
{
    LINES out;
    for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines()) out.push_back(d.text);
    return out;
}

// The text of the captured debug lines of one module, in order.
inline LINES debug_texts_of(const std::string& module)
{
    LINES out;
    for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines())
        if (d.module == module) out.push_back(d.text);
    return out;
}

// The ids of the posted messages, in order.
inline std::vector<uint32_t> posted_ids()
{
    std::vector<uint32_t> out;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured()) out.push_back(m.id);
    return out;
}

// The keys of the posted messages, in order.
inline LINES posted_keys()
{
    LINES out;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured()) out.push_back(m.key);
    return out;
}

// Journal lines whose text starts with one of the prefixes, in order.
inline LINES journal_with_prefixes(const std::vector<std::string>& prefixes)
{
    LINES out;
    for (const std::string& l : HOST::journal_lines())
        for (const std::string& p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

// The journal, the captured messages and debug lines start afresh.
inline void clear_records()
{
    HOST::journal_clear();
    HOST::msg_reset();
    HOST::msg_initialize();
}

// ---- settings, files, internal errors --------------------------------------------------------

// Settings as "name=value"; one the host refuses fails the test.
inline void set(const LINES& settings)
{
    for (const std::string& s : settings) {
        std::string error;
        if (!HOST::cfg_set_from_text(s, &error)) ADD_FAILURE() << error;
    }
}

// Debug lines on, with the message system initialised.
inline void debug_on()
{
    set({"host_debug_messages=on"});
    HOST::msg_initialize();
}

// The whole text of a file ("" when it cannot be read).
inline std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the internal error `f` ends in ("" when it returns).
inline std::string internal_error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TEST::INTERNAL_ERROR& e) {
        return e.text;
    }
    return "";
}

// ---- journal cases ---------------------------------------------------------------------------

// A journal line matches a pattern line exactly, or by its call name when
// the pattern's argument list is "(*)" (objects another part names).
inline bool journal_line_matches(const std::string& line, const std::string& pattern)
{
    const size_t n = pattern.size();
    if (n > 3 && pattern.compare(n - 3, 3, "(*)") == 0)
        return line.substr(0, line.find('(')) == pattern.substr(0, n - 3);
    return line == pattern;
}

// The call names of pattern lines, each once in order: the filter of the
// journal they are compared with.
inline LINES call_names(const LINES& patterns)
{
    LINES names;
    for (const std::string& l : patterns) {
        std::string n = l.substr(0, l.find('('));
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}

// How a journal is compared with the expected lines: line for line, or as
// lines that must come in this order with other lines between them.
enum class JOURNAL_MATCH { EXACT, IN_ORDER };

// The expected and the actual lines as a difference, one line each: "    "
// in both, "  - " expected only, "  + " actual only.
inline std::string journal_difference(const LINES& actual, const LINES& expected)
{
    const size_t n = expected.size(), m = actual.size();
    // common[i][j]: the longest run of expected[i..] matched in order in actual[j..].
    std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = journal_line_matches(actual[j], expected[i]) ? common[i + 1][j + 1] + 1
                                                                        : std::max(common[i + 1][j], common[i][j + 1]);
    std::ostringstream out;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && journal_line_matches(actual[j], expected[i])) {
            out << "    " << actual[j] << "\n";
            ++i;
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            out << "  - " << expected[i++] << "\n";
        } else {
            out << "  + " << actual[j++] << "\n";
        }
    }
    return out.str();
}

// Whether the journal matches the expected lines; a mismatch shows the
// difference.
inline ::testing::AssertionResult journal_matches(const LINES& actual, const LINES& expected,
                                                  JOURNAL_MATCH match = JOURNAL_MATCH::EXACT)
{
    bool ok = true;
    if (match == JOURNAL_MATCH::EXACT) {
        ok = actual.size() == expected.size();
        for (size_t i = 0; ok && i < expected.size(); ++i) ok = journal_line_matches(actual[i], expected[i]);
    } else {
        size_t at = 0;
        for (const std::string& e : expected) {
            while (at < actual.size() && !journal_line_matches(actual[at], e)) ++at;
            if (at == actual.size()) {
                ok = false;
                break;
            }
            ++at;
        }
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (match == JOURNAL_MATCH::EXACT ? "the journal differs"
                                             : "expected lines are missing or out of order (other lines may come "
                                               "between)")
           << " (- expected, + actual):\n"
           << journal_difference(actual, expected);
}

// One case of a sequence test read from the host journal: what it shows,
// the family of its part, its settings ("name=value"), the host operations
// it fails or whose answers it flips (comma-separated) and the journal it
// expects. A test adds fields of its own by deriving from it.
struct JOURNAL_CASE {
    const char* what;
    DEV_FAMILY_ENUM family;
    LINES settings;
    std::string faults;
    LINES journal;
};

// What a journal case runs and reads.
struct JOURNAL_RUN {
    std::function<void()> arrange;    // makes the fixture, after the settings and before the faults
    std::function<void()> act;        // the code under test, with the journal empty
    std::function<LINES()> journal;   // the lines compared; the whole journal when unset
    std::function<LINES()> expected;  // the lines expected; the case's journal when unset
    std::function<void()> check;      // what else the case checks, after the journal
    JOURNAL_MATCH match = JOURNAL_MATCH::EXACT;
};

// Runs one case under its trace: the settings reset and the case's set, no
// fault injected, the fixture made; then the case's faults injected, the
// journal cleared and the code run; then the journal compared and the
// case's other checks.
inline void run_journal_case(const JOURNAL_CASE& c, const JOURNAL_RUN& run)
{
    SCOPED_TRACE(c.what);
    HOST::cfg_reset();
    set(c.settings);
    HOST::fault_clear();
    if (run.arrange) run.arrange();
    HOST::fault_inject_list(c.faults);
    HOST::journal_clear();
    if (run.act) run.act();
    const LINES actual = run.journal ? run.journal() : HOST::journal_lines();
    const LINES expected = run.expected ? run.expected() : c.journal;
    EXPECT_TRUE(journal_matches(actual, expected, run.match));
    if (run.check) run.check();
}

// ---- fixtures --------------------------------------------------------------------------------

// A clean host for every test: messages and settings reset, nothing
// echoed, the journal empty and no host operation failed by injection.
class HOST_TEST : public TEST::MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::MESSAGE_TEST::SetUp();
        HOST::journal_clear();
        HOST::fault_clear();
    }
    void TearDown() override
    {
        HOST::fault_clear();
        TEST::MESSAGE_TEST::TearDown();
    }
};

// Debug lines captured, and a small design on the small part of a family
// without the flow expert: the fixture of the operation tests, which build
// their operation on the environment themselves.
class OPERATION_TEST : public TEST::DEBUG_MESSAGE_TEST {
protected:
    using T_ENV = HOST::FITCC_TEST_ENV;

    void TearDown() override
    {
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    // A fresh environment on the small part of a family; the journal and
    // the captured lines start empty.
    FITCC_ENV* make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design,
                    std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        m_env.reset();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), build, std::move(assignments));
        clear_records();
        return m_env->env();
    }
    FITCC_ENV* env() const { return m_env->env(); }

    std::unique_ptr<T_ENV> m_env;
};

// The kinds of the interface objects the host holds, in the order made.
inline LINES live_interface_object_kinds() { return FMAIN_ENV::get_allocated_interface_object_kinds(); }

// Debug lines captured, and a small design on the small part of a family
// with (optionally) the host's placer facade and the flow expert, made
// afresh by make_expert; the journal and messages start after them.
class EXPERT_TEST : public TEST::DEBUG_MESSAGE_TEST {
protected:
    using T_ENV = HOST::FITCC_TEST_ENV;

    void TearDown() override
    {
        take_down();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    void make_expert(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build, std::vector<HOST::DESIGN_ASSIGNMENT> assignments,
                     bool with_placer)
    {
        take_down();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), build, std::move(assignments));
        if (with_placer) {
            m_trz = std::make_unique<TRZ_FACADE>();
            FMAIN_ENV::set_trz20k_facade(m_trz.get());
        }
        m_expert = KORVA_EXPERT::create(m_env->cmp(), m_env->env());
        clear_records();
    }

    void take_down()
    {
        HOST::install_netlist_reuse_utility(nullptr, nullptr);
        if (KORVA_EXPERT::exists()) KORVA_EXPERT::destroy();
        m_expert = nullptr;
        m_trz.reset();
        m_reuse.reset();
        m_env.reset();
    }

    std::unique_ptr<T_ENV> m_env;
    std::unique_ptr<TRZ_FACADE> m_trz;
    std::unique_ptr<FITCC_INCREMENTAL_UTILITY> m_reuse;
    KORVA_EXPERT* m_expert = nullptr;
};

// ---- a shared real design ---------------------------------------------------------------------

// A design of ../shared/designs loaded as the current design on the default
// (medium) part, with its compiler facade and fitter environment; its
// output folder is a fresh temporary one. `loaded()` is false (with
// `error()` saying why) when the file is absent or does not load; the test
// then skips.
class SHARED_DESIGN_ENV {
public:
    explicit SHARED_DESIGN_ENV(const std::string& file, DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part())
    {
        const std::string path = TEST::design_path(file);
        if (path.empty()) {
            m_error = file + " is absent";
            return;
        }
        if (!HOST::load_design(path, m_error)) return;
        m_out = ::testing::TempDir() + "korva_shared_design_" + file + "_out";
        HOST::gen_set_project_output_directory(m_out);
        if (!DMGR_UTILITY::create_device(part)) {
            m_error = "the part's device cannot be made";
            return;
        }
        m_cmp = std::make_unique<CMP_FACADE>(part);
        m_env = std::make_unique<FITCC_ENV>(m_cmp.get(), 0, fsac_device_factory_fn);
    }
    ~SHARED_DESIGN_ENV()
    {
        m_env.reset();
        m_cmp.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
    }
    SHARED_DESIGN_ENV(const SHARED_DESIGN_ENV&) = delete;
    SHARED_DESIGN_ENV& operator=(const SHARED_DESIGN_ENV&) = delete;

    bool loaded() const { return m_env != nullptr; }
    const std::string& error() const { return m_error; }
    FITCC_ENV* env() const { return m_env.get(); }
    CDB_ATOM_NETLIST& netlist() const { return *m_env->get_atom_netlist(); }
    const std::string& output_folder() const { return m_out; }

private:
    std::string m_error, m_out;
    std::unique_ptr<CMP_FACADE> m_cmp;
    std::unique_ptr<FITCC_ENV> m_env;
};

// ---- netlists of the restructuring tests -----------------------------------------------------

// Variants of the fanout-classes design (build_fanout_classes).
struct FANOUT_CLASSES {
    // A buffer "t" on r drives a second box input "j" (inside: register
    // "sub|rj" on the box's clock, out on pin "qp"): a sink whose own
    // fanout crosses the boundary.
    bool transitive_sink = false;
    // Box input "k" clears register "sub|rk" inside the box (its data tied
    // high, out on pin "qk"): a clear sink behind the boundary.
    bool clear_sink_in_box = false;
};

// Register "r" (data pin "d", clock pin "clk_a") whose output reaches one
// sink of each class, in this fanout order: box input "i" of black box
// "sub" (inside: register "sub|ri" on the box's clock input "clk", which
// clk_a drives, out on box output "o" and pin "qo"); [box input "k"]; LUT
// "l" = r AND pin "c", the asynchronous clear of register "rc" (data pin
// "e", clock clk_a, pin "qc"); the data of register "ra" on clk_a (pin
// "qa"); the data of register "rb" on clock pin "clk_b" (pin "qb");
// [buffer "t"]. Every register is an ordinary core register; r is the only
// one with more than one sink.
inline void build_fanout_classes(HOST::NETLIST_BUILDER& b, const FANOUT_CLASSES& v = {})
{
    using B = HOST::NETLIST_BUILDER;
    CDB_ATOM_NODE* d = b.input("d");
    CDB_ATOM_NODE* c = b.input("c");
    CDB_ATOM_NODE* e = b.input("e");
    CDB_ATOM_NODE* clk_a = b.input("clk_a");
    CDB_ATOM_NODE* clk_b = b.input("clk_b");
    CDB_ATOM_FF* r = b.reg("r", B::out(d), B::out(clk_a));

    std::vector<std::string> ins{"i", "clk"}, outs{"o"};
    if (v.transitive_sink) {
        ins.push_back("j");
        outs.push_back("p");
    }
    if (v.clear_sink_in_box) {
        ins.push_back("k");
        outs.push_back("ko");
    }
    CDB_ATOM_BLACKBOX* sub = b.box("sub", ins, outs);
    HOST::NETLIST_BUILDER in = b.child(sub);
    CDB_ATOM_FF* ri = in.reg("ri", in.box_input("i"), in.box_input("clk"));
    B::connect(B::out(ri), in.box_output("o"));
    if (v.transitive_sink) {
        CDB_ATOM_FF* rj = in.reg("rj", in.box_input("j"), in.box_input("clk"));
        B::connect(B::out(rj), in.box_output("p"));
    }
    if (v.clear_sink_in_box) {
        CDB_ATOM_FF* rk = in.reg("rk", nullptr, in.box_input("clk"));
        CDB_ATOM_MUTATOR::set_tie(B::in(rk, DB_IPORT_D), CDB_ATOM_ITERM::TIE_VCC);
        B::connect(in.box_input("k"), B::in(rk, DB_IPORT_ACLR));
        B::connect(B::out(rk), in.box_output("ko"));
    }

    B::connect(B::out(r), B::box_in(sub, "i"));
    if (v.clear_sink_in_box) B::connect(B::out(r), B::box_in(sub, "k"));
    B::connect(B::out(clk_a), B::box_in(sub, "clk"));
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::from_table(0x8, 2), {B::out(r), B::out(c)});
    CDB_ATOM_FF* rc = b.reg("rc", B::out(e), B::out(clk_a));
    B::connect(B::out(l), B::in(rc, DB_IPORT_ACLR));
    CDB_ATOM_FF* ra = b.reg("ra", B::out(r), B::out(clk_a));
    CDB_ATOM_FF* rb = b.reg("rb", B::out(r), B::out(clk_b));
    b.output("qo", B::box_out(sub, "o"));
    b.output("qc", B::out(rc));
    b.output("qa", B::out(ra));
    b.output("qb", B::out(rb));
    if (v.transitive_sink) {
        CDB_ATOM_LCELL_COMB* t = b.lut("t", CDB_LUTMASK::buffer(), {B::out(r)});
        B::connect(B::out(t), B::box_in(sub, "j"));
        b.output("qp", B::box_out(sub, "p"));
    }
    if (v.clear_sink_in_box) b.output("qk", B::box_out(sub, "ko"));
}

// The atom of a netlist (children included) with that full name, or null.
inline CDB_ATOM_NODE* atom_named(CDB_ATOM_NETLIST& netlist, const std::string& hpath)
{
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (a->get_string_hpath() == hpath) return a;
    return nullptr;
}

// The name of the atom that drives an input in the input's own netlist
// ("" when nothing does): by port type, or a black box's input by port name.
inline std::string driver_of(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE type, uint16_t index = 0)
{
    const CDB_ATOM_ITERM* t = atom ? atom->get_input_term_by_type(type, index) : nullptr;
    const CDB_ATOM_OTERM* s = t ? t->get_source(CDB_TRAVERSE::LOCAL) : nullptr;
    return s ? s->get_my_node()->get_string_hpath() : std::string();
}
inline std::string driver_of_box_input(CDB_ATOM_NODE* box, const std::string& port)
{
    const CDB_ATOM_ITERM* t = box ? box->find_input_term(port.c_str()) : nullptr;
    const CDB_ATOM_OTERM* s = t ? t->get_source(CDB_TRAVERSE::LOCAL) : nullptr;
    return s ? s->get_my_node()->get_string_hpath() : std::string();
}

// What is wrong with a netlist, one line each ("" when nothing): the
// host's independent consistency check (every fanout's source points back,
// chains, slots, ids, boxes), and any input driven from another netlist
// than its own.
inline std::string netlist_problems(const CDB_ATOM_NETLIST& netlist)
{
    std::string problems;
    HOST::cdb_check_netlist(netlist, &problems, true);
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        for (const CDB_ATOM_ITERM* t : a->citerms()) {
            const CDB_ATOM_OTERM* s = t->get_source(CDB_TRAVERSE::LOCAL);
            if (s && s->get_my_node()->get_parent_netlist() != a->get_parent_netlist())
                problems += a->get_string_hpath() + ":" + cdb_input_port_type_name(t->get_port_type()) +
                            " is driven from another netlist by " + s->get_my_node()->get_string_hpath() + "\n";
        }
    return problems;
}

// The copies an operation made of `original` ("<name>~DUP", "<name>~DUP~1",
// ...), in netlist order.
inline std::vector<CDB_ATOM_NODE*> copies_of(CDB_ATOM_NETLIST& netlist, const CDB_ATOM_NODE* original)
{
    std::vector<CDB_ATOM_NODE*> out;
    const std::string base = original->get_string_hpath() + "~DUP";
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        const std::string name = a->get_string_hpath();
        if (name == base || (name.rfind(base + "~", 0) == 0 &&
                             name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos))
            out.push_back(a);
    }
    return out;
}

// Whether a copy computes the value of its original: same kind, mode and
// parameters, and every input driven, tied and inverted alike (the host's
// merge rule).
inline bool computes_same_value(const CDB_ATOM_NODE* original, const CDB_ATOM_NODE* copy)
{
    return AMM_ATOM_MOD_UTILITY::are_equivalent(original, copy);
}

// The netlist before and after an operation computes the same function on
// every output pin, under the simulator's seeded random inputs.
inline ::testing::AssertionResult same_function(const CDB_ATOM_NETLIST& before, const CDB_ATOM_NETLIST& after,
                                                int sequences = 8, int cycles = 200)
{
    HOST::SIM_EQUIV_OPTIONS options;
    options.sequences = sequences;
    options.cycles = cycles;
    const HOST::SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(before, after, options);
    if (r.equivalent) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.describe();
}

} // namespace KORVA_TEST
