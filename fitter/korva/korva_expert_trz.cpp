// The flow expert's layer around the host's placer and router (the
// engine): one engine step between a prelude and a postlude, the engine's
// post-place operation and its block-synthesis units.
//
// Every engine flow this file opens with begin_flow it also closes with
// end_flow of the same type, and every prelude is answered by a postlude,
// so the netlist-reuse utility never leaves locked nodes hidden.
#include <cstring>
#include "cclk.h"
#include "cfg.h"
#include "dev_enums.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fitcc_vell_recompile.h"
#include "fitcc_yhd_wirelut.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "gen_profile_bins.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "h/korva_util.h"
#include "trz_facade.h"
#include "tst.h"

namespace {

const char* const TRZ_CATEGORY = "TRZ - Other";

// An inner bin opened by handle, closed with everything opened inside it
// at close() or when the scope ends (also when an exception passes).
class INNER_BIN {
public:
    explicit INNER_BIN(const char* name)
        : m_handle(GEN_PROFILE_BINS::open_with_tag(FITTER_MODULE_TAG, name, GEN_PROFILE_BINS::ALL_LEVELS, TRZ_CATEGORY))
    {
    }
    ~INNER_BIN() { close(); }
    void close()
    {
        if (!m_open) return;
        m_open = false;
        GEN_PROFILE_BINS::close_recursively(m_handle);
    }
    INNER_BIN(const INNER_BIN&) = delete;
    INNER_BIN& operator=(const INNER_BIN&) = delete;

private:
    GEN_PROFILE_BIN_HANDLE m_handle;
    bool m_open = true;
};

TRZ_FACADE* facade_or_fail()
{
    TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade();
    INTERNAL_CHECK(trz != nullptr, "trz", "KORVA");
    return trz;
}

// Ends the block-synthesis flow (type 16) when it is open. It is opened by
// the first unit of a run and ends with the run's last unit
// ("trz_postlude") or, when that never comes, before the engine begins
// any other flow.
void close_bsyn_flow(bool& open, TRZ_FACADE* trz)
{
    if (!open) return;
    open = false;
    trz->end_flow(BSYN_FLOW_BSYN);
}

// The one engine step a run_trz call asks for, in order of precedence.
enum class TRZ_STEP { RUN_ALL, PLACE, ROUTE, FINALIZE, FIXUP_FLOW, PLACE_FIXUP };

TRZ_STEP choose_step(bool place, bool route, bool finalize, bool place_fixup, BSYN_FLOW_TYPE flow_type)
{
    if (place && route && finalize) return TRZ_STEP::RUN_ALL;
    if (place) return TRZ_STEP::PLACE;
    if (route) return TRZ_STEP::ROUTE;
    if (finalize) return TRZ_STEP::FINALIZE;
    if (flow_type == BSYN_FLOW_FIXUP) {
        INTERNAL_CHECK(place_fixup, "must run at least one place, route, or finalize", "KORVA");
        return TRZ_STEP::FIXUP_FLOW;
    }
    INTERNAL_CHECK(place_fixup, "must run at least one place, route, or finalize", "KORVA");
    return TRZ_STEP::PLACE_FIXUP;
}

bool run_step(TRZ_FACADE* trz, TRZ_STEP step)
{
    // Each core step shows under its user tag, in an unnamed bin.
    switch (step) {
    case TRZ_STEP::RUN_ALL: return trz->run_all();
    case TRZ_STEP::PLACE: {
        FITTER_USER_TAGGED_BIN bin("", nullptr, "Place Core");
        return trz->place();
    }
    case TRZ_STEP::ROUTE: {
        FITTER_USER_TAGGED_BIN bin("", nullptr, "Route Core");
        trz->prepare_route();
        return trz->route();
    }
    case TRZ_STEP::FINALIZE: {
        FITTER_USER_TAGGED_BIN bin("", nullptr, "Finalize Core");
        trz->prepare_finalize();
        return trz->finalize();
    }
    case TRZ_STEP::FIXUP_FLOW: return trz->run_fixup_flow();
    case TRZ_STEP::PLACE_FIXUP: trz->prepare_place_fixup(); return trz->route();
    }
    return false;
}

void failure_lines(const char* function, const char* engine_failure, bool prelude_ok)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Failed in KORVA_EXPERT::%s() because", function);
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", prelude_ok ? engine_failure : "trz_prelude failed");
}

} // namespace

bool KORVA_EXPERT::run_trz(bool place, bool route, bool finalize, bool place_fixup, BSYN_FLOW_TYPE flow_type)
{
    FITTER_PROFILE_BIN_CAT(outer_bin, "KORVA_EXPERT::run_trz", TRZ_CATEGORY);
    FITCC_INCREMENTAL_UTILITY* reuse = m_env->get_netlist_reuse_utility();
    const bool ok = trz_prelude(reuse);
    bool result = false;

    if (m_skip_trz) {
        if (ok) {
            msg_post(MSG_KORVA::I::FITCC_ECO_SKIP_TRZ_ON(), nullptr);
            result = true;
        } else {
            failure_lines("run_trz", "run_trz() failed", ok);
        }
    } else if (!ok) {
        failure_lines("run_trz", "run_trz() failed", ok);
    } else {
        INNER_BIN inner_bin("run_trz");
        TRZ_FACADE* trz = facade_or_fail();
        if (place && gen_debug_is_customer_build() && !trz->is_apl_enabled() &&
            !YTK_VR_STATE_MANAGER::is_vell_recompile_enabled()) {
            msg_post(MSG_KORVA::E::KORVA_APL_NOT_ENABLED(), nullptr);
            inner_bin.close();
            // The prelude may have hidden locked nodes: show them again.
            trz_postlude(false, reuse);
            return false;
        }
        // Decided before the flow opens, so a request for no step leaves
        // no flow open behind it.
        const TRZ_STEP step = choose_step(place, route, finalize, place_fixup, flow_type);
        if (flow_type != BSYN_FLOW_BSYN) close_bsyn_flow(m_bsyn_flow_open, trz);
        trz->begin_flow(flow_type);
        result = run_step(trz, step);
        trz->end_flow(flow_type);
        inner_bin.close();
        if (!result) failure_lines("run_trz", "run_trz() failed", ok);
    }

    msg_vdebug_impl(MSG_D_LEVEL_2, "Finished placement and routing.");
    trz_postlude(result, reuse);
    return result;
}

bool KORVA_EXPERT::trz_prelude(FITCC_INCREMENTAL_UTILITY* reuse)
{
    if (!m_is_eco_compile && reuse) {
        if (reuse->is_empty_flow_enabled()) reuse->hide_locked_nodes(nullptr);
        reuse->create_postfit_rcf();
        reuse->save_rcf_for_retry();
    }
    if (cfg_is_on("fitcc_destroy_softlocks_before_trz", true) && m_design)
        m_design->destroy_all_softlocked_constraints(false);
    const bool ok = FITCC_YHD_WIRELUT::constrain_wireluts(m_env->get_internal_family_code());
    const int family = m_env->get_base_family_code();
    if ((family == DEV_FAMILY_VINTREL_II || family == DEV_FAMILY_VINTREL) && ok) {
        if (!CCLK::init_pr()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "CCLK::init_pr failed in trz_prelude");
            return false;
        }
    }
    return ok;
}

void KORVA_EXPERT::trz_postlude(bool success, FITCC_INCREMENTAL_UTILITY* reuse)
{
    if (tst_is_regtest_mode() && tst_get_value("General Section", "YFIT_TRZ_STATUS") == "ON")
        tst_set_value("General Section", "YFIT_TRZ_STATUS", success ? "SUCCESS" : "FAILED");
    if (reuse) reuse->show_locked_nodes(success, false);
}

bool KORVA_EXPERT::run_post_place_operation()
{
    FITTER_PROFILE_BIN_CAT(outer_bin, "KORVA_EXPERT::run_post_place_operation", TRZ_CATEGORY);
    FITCC_INCREMENTAL_UTILITY* reuse = m_env->get_netlist_reuse_utility();
    const bool ok = trz_prelude(reuse);
    INTERNAL_CHECK(!m_skip_trz, "!m_skip_trz", "KORVA");

    // The engine runs only on a prepared netlist, inside its own flow.
    bool result = false;
    if (ok) {
        INNER_BIN inner_bin("run_post_place_operation");
        TRZ_FACADE* trz = facade_or_fail();
        close_bsyn_flow(m_bsyn_flow_open, trz);
        trz->begin_flow(BSYN_FLOW_POST_PLACE);
        result = trz->post_place_operation();
        trz->end_flow(BSYN_FLOW_POST_PLACE);
        inner_bin.close();
    }
    if (!result) failure_lines("run_post_place_operation", "post_place_operation() failed", ok);

    msg_vdebug_impl(MSG_D_LEVEL_2, "Finished post placement operation.");
    trz_postlude(result, reuse);
    return result;
}

bool KORVA_EXPERT::post_place_operation()
{
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;
    return run_post_place_operation();
}

bool KORVA_EXPERT::bsyn_unit(const char* unit_name)
{
    FITCC_INCREMENTAL_UTILITY* reuse = m_env->get_netlist_reuse_utility();
    TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade();
    INTERNAL_CHECK(!m_skip_trz, "!m_skip_trz", "KORVA");
    INTERNAL_CHECK(trz != nullptr, "trz", "KORVA");

    // The first unit of a block-synthesis run opens its flow.
    if (!m_bsyn_flow_open) {
        trz->begin_flow(BSYN_FLOW_BSYN);
        m_bsyn_flow_open = true;
    }
    trz->bsyn_unit(unit_name);

    if (unit_name && std::strcmp(unit_name, "trz_postlude") == 0) {
        // The last unit of the run: the flow it opened ends with it.
        close_bsyn_flow(m_bsyn_flow_open, trz);
        msg_vdebug_impl(MSG_D_LEVEL_2, "Finished BLE synthesis.");
        trz_postlude(true, reuse);
    }
    return true;
}
