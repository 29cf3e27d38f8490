#pragma once
// Helpers the flow-library tests share: line lists, the captured debug
// lines and messages, journal filters, settings from text, the journal
// cases of sequence tests with their runner, and the fixtures of a clean
// host and of a small design with the flow expert.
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

#include "cfg/cfg_host.h"
#include "dev_enums.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_incremental_utility.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"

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
    FITCC_ENV* make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design)
    {
        m_env.reset();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), build);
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

} // namespace KORVA_TEST
