#pragma once
// Enumerations of the design database with a text form: the kinds of
// design snapshot, in stage order. YHD_ENUM_IMPL<BASE> is one value of such
// an enumeration with its parsing from text; BASE supplies the enum, the
// count and the name table.
#include <cstdio>
#include <string>
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"

struct YHD_SNAPSHOT_BASE {
    enum ENUM : int {
        NONE = 0,
        SOURCE,
        ELABORATED,
        PARTITIONED,
        WYSIWYG,
        SYNTHESIZED,
        PLANNED,
        EARLY_PLACED,
        PLACED,
        ROUTED,
        RETIMED,
        LEAPFOLD,
        FINAL,
        ALL,
        LEGACY,
        LIVE,
        INVALID
    };
    static constexpr int NUM_VALUES = 17;
    static constexpr ENUM DEFAULT_VALUE = NONE;
    static const char* name_of(int value)
    {
        static const char* const names[NUM_VALUES] = {
            "none",   "source",  "elaborated", "partitioned", "wysiwyg", "synthesized", "planned", "early_placed", "placed",
            "routed", "retimed", "leapfold",   "final",       "_all",    "legacy",      "live",    "invalid"};
        return value >= 0 && value < NUM_VALUES ? names[value] : "";
    }
};

// The stages name snapshot kinds as YHD_SNAPSHOT::ROUTED and the like.
using YHD_SNAPSHOT = YHD_SNAPSHOT_BASE;

template <class BASE>
class YHD_ENUM_IMPL : public BASE {
public:
    using ENUM = typename BASE::ENUM;

    YHD_ENUM_IMPL() : m_value(BASE::DEFAULT_VALUE) {}
    YHD_ENUM_IMPL(ENUM value) : m_value(value) {}
    // Parses; an unknown name is an internal error.
    explicit YHD_ENUM_IMPL(const std::string& str) : m_value(BASE::DEFAULT_VALUE) { set_from_str(str); }

    ENUM get() const { return m_value; }
    operator ENUM() const { return m_value; }
    int as_int() const { return static_cast<int>(m_value); }
    const char* to_str() const { return BASE::name_of(m_value); }
    std::string to_string() const { return to_str(); }

    // The first name equal to `str` (exact, case-sensitive) gives the value.
    // An empty string is an internal error. An unknown name is an internal
    // error unless the caller passes `success`, which then reads false and
    // the value is left as it was.
    bool set_from_str(const std::string& str, bool* success = nullptr)
    {
        if (str.empty()) INTERNAL_FAIL("!str.empty()", FITTER_MODULE_TAG);
        for (int i = 0; i < BASE::NUM_VALUES; ++i) {
            if (str == BASE::name_of(i)) {
                m_value = static_cast<ENUM>(i);
                if (success) *success = true;
                return true;
            }
        }
        if (success) {
            *success = false;
            return false;
        }
        char text[4096];
        std::snprintf(text, sizeof text, "Parse error: invalid enum string '%s'.", str.c_str());
        INTERNAL_FAIL(text, FITTER_MODULE_TAG);
    }

private:
    ENUM m_value;
};

using YHD_SNAPSHOT_ENUM = YHD_ENUM_IMPL<YHD_SNAPSHOT_BASE>;
