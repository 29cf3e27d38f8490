#pragma once
// The host's checks of a fitted design and the report panels flushed
// after them.
//
// FITCC_POST_FIT_CHECKER re-checks placement and routing with the host's
// independent checkers (host/lblk, host/route/routing_check.h): every atom
// on a site that accepts it, every net routed over the route graph with
// no element shared. FITCC_CHECK_LUTRAM_LEGALITY_OP checks that every
// LUTRAM stands on a LUTRAM site of an MLAB. Problems go to the debug
// channel, one line each. Journal and fault injection:
// "FITCC_POST_FIT_CHECKER::run_legality_checks(PROBLEMS, OK)",
// "FITCC_CHECK_LUTRAM_LEGALITY_OP::check(LUTRAMS, OK)".
//
// FITCC_IGNORED_ASSIGNMENTS_REPORT is the design's panel of assignments
// the fit ignored; the stand-in ignores none, so a flush records the call.
#include <string>
#include <vector>
#include "host_api.h"

class FITCC_ENV;
class FITCC_DESIGN;

class HOST_API FITCC_POST_FIT_CHECKER {
public:
    explicit FITCC_POST_FIT_CHECKER(FITCC_ENV* env) : m_env(env) {}
    // True when placement and routing are legal and complete.
    bool run_legality_checks() const;
    const std::vector<std::string>& get_problems() const { return m_problems; }

private:
    FITCC_ENV* m_env;
    mutable std::vector<std::string> m_problems;
};

class HOST_API FITCC_CHECK_LUTRAM_LEGALITY_OP {
public:
    explicit FITCC_CHECK_LUTRAM_LEGALITY_OP(FITCC_ENV* env) : m_env(env) {}
    bool check();

private:
    FITCC_ENV* m_env;
};

class HOST_API FITCC_IGNORED_ASSIGNMENTS_REPORT {
public:
    // The report of a design (null design: none).
    static FITCC_IGNORED_ASSIGNMENTS_REPORT* of(FITCC_DESIGN* design);
    // Writes the panel; `final_flush` true at the end of the fit.
    // Journal: "FITCC_IGNORED_ASSIGNMENTS_REPORT::flush(FLAG)".
    void flush(bool final_flush);
};
