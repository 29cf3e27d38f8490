#pragma once
// The conformance checks every library's message table passes: each
// constructor builds its message with its id, severity, level, key and
// filled placeholders; the registrar's arrays match the table and what the
// host registered at load; suppression gives do-nothing information and
// warning messages and never touches errors. A table's own texts and ids
// are checked in its own test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "msg/msg_host.h"
#include "msg/msg_host_msgs.h"
#include "msg_base.h"
#include "msg_sys.h"
#include "support/msg_test_support.h"

namespace TEST {

// Dummy arguments for the constructors: each position has its own value,
// so a text that reads the wrong argument, or none, shows.
namespace MSG_ARG {
inline const std::string S1 = "<s1>", S2 = "<s2>", S3 = "<s3>", S4 = "<s4>";
inline constexpr int I1 = -101, I2 = -202, I3 = -303, I4 = -404, I5 = -505, I6 = -606;
inline constexpr unsigned U2 = 3000000002u, U3 = 3000000003u;

// The printed text of the dummy argument of a kind (s, d, u) at a position.
inline std::string rendered(char kind, int position)
{
    switch (kind) {
    case 's': return "<s" + std::to_string(position) + ">";
    case 'd': return std::to_string(-101 * position);
    default: return std::to_string(3000000000u + unsigned(position));
    }
}
} // namespace MSG_ARG

// The severity level a new message keeps.
constexpr int MSG_LEVEL_KEPT = -1;

// One constructor of a table.
struct MSG_TABLE_ROW {
    const char* name;  // the key is the table's prefix, "_" and the name
    uint32_t id;
    char severity;     // 'E', 'I' or 'W'
    int level;         // the severity level it sets, or MSG_LEVEL_KEPT
    const char* args;  // the kinds of its arguments in order: s text, d int, u unsigned
    std::function<MSG_POST*()> make; // builds it with the dummy arguments
    const char* format = nullptr;    // the format text without its key, where the test states it
};

// The format of a row with the dummy argument of each placeholder filled in.
inline std::string rendered_format(const MSG_TABLE_ROW& r)
{
    std::string out = r.format;
    for (int k = 0; r.args[k]; ++k) {
        const std::string placeholder = "%" + std::to_string(k + 1) + "!" + r.args[k] + "!";
        const size_t at = out.find(placeholder);
        EXPECT_NE(at, std::string::npos) << r.name << " lacks " << placeholder;
        if (at != std::string::npos) out.replace(at, placeholder.size(), MSG_ARG::rendered(r.args[k], k + 1));
    }
    return out;
}

// Every row builds its message of the right class, id and level, and
// posts it with its type, key, text and every argument in its place.
inline void expect_every_constructor_builds_its_message(const std::vector<MSG_TABLE_ROW>& table,
                                                        const std::string& key_prefix, size_t count)
{
    const int new_level = MSG_W(nullptr).get_severity_level();
    ASSERT_EQ(table.size(), count);
    std::set<std::string> names;
    for (const MSG_TABLE_ROW& r : table) {
        SCOPED_TRACE(r.name);
        names.insert(r.name);
        std::unique_ptr<MSG_POST> built(r.make());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->get_id(), r.id);
        const bool is_right_class = r.severity == 'E'   ? dynamic_cast<MSG_E*>(built.get()) != nullptr
                                    : r.severity == 'I' ? dynamic_cast<MSG_I*>(built.get()) != nullptr
                                                        : dynamic_cast<MSG_W*>(built.get()) != nullptr;
        EXPECT_TRUE(is_right_class);
        EXPECT_EQ(built->get_severity_level(), r.level == MSG_LEVEL_KEPT ? new_level : r.level);

        const size_t before = HOST::msg_captured().size();
        ASSERT_EQ(msg_post(r.make(), nullptr), 1);
        const std::vector<HOST::CAPTURED_MESSAGE> all = HOST::msg_captured();
        ASSERT_EQ(all.size(), before + 1);
        const HOST::CAPTURED_MESSAGE& c = all.back();
        const std::string key = key_prefix + "_" + r.name;
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.type, type_of(r.severity));
        EXPECT_EQ(c.key, key);
        EXPECT_EQ(c.full_text, c.text + "/" + r.severity + key);
        EXPECT_FALSE(c.text.empty());
        if (r.format) {
            EXPECT_EQ(c.text, rendered_format(r));
        }
        for (int k = 0; r.args[k]; ++k)
            EXPECT_NE(c.text.find(MSG_ARG::rendered(r.args[k], k + 1)), std::string::npos) << "argument " << k + 1;
        for (const char* left : {"!s!", "!d!", "!u!"}) EXPECT_EQ(c.text.find(left), std::string::npos) << left;
    }
    EXPECT_EQ(names.size(), count);
}

// One registered id and the severity of its post type.
struct MSG_REGISTERED {
    uint32_t id;
    char severity;
};

// The registrar's arrays hold the expected ids and types in order, with the
// counts per severity; every row's id occurs once, with its severity; and
// the host registered exactly these at load, beside the host's own table
// (the test program holds no other).
inline void expect_registrar_matches(const uint32_t* ids, const MSG_POST_TYPE* types, int count,
                                     const std::vector<MSG_REGISTERED>& expected,
                                     const std::vector<MSG_TABLE_ROW>& table, int errors, int infos, int warnings)
{
    ASSERT_EQ(expected.size(), size_t(count));
    int counts[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ids[k], expected[k].id);
        EXPECT_EQ(types[k], type_of(expected[k].severity));
        ++counts[types[k]];
    }
    EXPECT_EQ(counts[MSG_POST_TYPE_ERROR], errors);
    EXPECT_EQ(counts[MSG_POST_TYPE_INFO], infos);
    EXPECT_EQ(counts[MSG_POST_TYPE_WARNING], warnings);

    for (const MSG_TABLE_ROW& r : table) {
        SCOPED_TRACE(r.name);
        int seen = 0;
        for (int k = 0; k < count; ++k)
            if (ids[k] == r.id) {
                ++seen;
                EXPECT_EQ(types[k], type_of(r.severity));
            }
        EXPECT_EQ(seen, 1);
    }

    std::vector<std::pair<uint32_t, MSG_POST_TYPE>> want;
    for (const MSG_REGISTERED& e : expected) want.emplace_back(e.id, type_of(e.severity));
    for (const auto& h : MSG_HOST::registered_ids()) want.push_back(h);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(HOST::msg_registered_ids(), want);
}

// With every id suppressed, information and warning constructors give
// do-nothing messages that post nothing, and every error is still built
// and posted.
inline void expect_suppression_spares_errors(const std::vector<MSG_TABLE_ROW>& table, size_t errors)
{
    for (const MSG_TABLE_ROW& r : table) HOST::msg_suppress_id(r.id);
    for (const MSG_TABLE_ROW& r : table) {
        SCOPED_TRACE(r.name);
        MSG_POST* m = r.make();
        if (r.severity == 'E') {
            EXPECT_NE(dynamic_cast<MSG_E*>(m), nullptr);
            EXPECT_EQ(m->get_id(), r.id);
            EXPECT_EQ(msg_post(m, nullptr), 1);
        } else {
            if (r.severity == 'I')
                EXPECT_NE(dynamic_cast<MSG_I_NULL*>(m), nullptr);
            else
                EXPECT_NE(dynamic_cast<MSG_W_NULL*>(m), nullptr);
            EXPECT_EQ(m->get_id(), 0u);
            EXPECT_EQ(msg_post(m, nullptr), 0);
        }
    }
    const std::vector<HOST::CAPTURED_MESSAGE> c = HOST::msg_captured();
    ASSERT_EQ(c.size(), errors);
    for (const HOST::CAPTURED_MESSAGE& m : c) EXPECT_EQ(m.type, MSG_POST_TYPE_ERROR);
}

} // namespace TEST
