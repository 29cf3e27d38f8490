#pragma once
// A design in ECO mode for the tests of the sub-command language: a fitter
// environment on a design (the small one, or crc32 placed and routed on the
// default part with pipeline-register sites), the design's current snapshot
// set, ECO mode entered (`eco init_design`), and the `eco` command in the host's
// interpreter. eval() runs `eco` text; saved() is the whole netlist,
// placement and routing as text, to compare states byte for byte.
#include <gtest/gtest.h>

#include <tcl.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_tcl_args_auto.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "place/place.h"
#include "route/route.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

namespace TESK_TEST {

class ECO_VCM_TEST : public TEST::DEBUG_MESSAGE_TEST {
protected:
    using T_ENV = HOST::FITCC_TEST_ENV;

    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_interp = HOST::ktcl_create_interpreter();
        Tcl_CreateObjCommand(m_interp, "eco", &tesk_eco_command, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The dispatcher's switches and its last result are the library's,
        // kept for the process: put them back at their start values (batch
        // mode off, timing and IDAT on, no automatic legalisation). A test
        // that spoiled its design on purpose may make the words throw; it
        // changed no switch.
        if (m_env) {
            try {
                eco({"end_batch_mode"});
                eco({"set_auto_legalize", "off"});
            } catch (...) {
            }
        }
        *TESK_ECO_VCM::get_last_vcm_result() = VCM_RESULT();
        // ECO mode outlives a test otherwise (its marker is the library's).
        eco({"unload_design"});
        TESK_ECO_VCM::tear_down();
        if (TESK_ECO_TRANSLATOR::has_maps()) TESK_ECO_TRANSLATOR::destroy();
        m_env.reset();
        HOST::ktcl_delete_interpreter();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    // The small design on the smallest part of the family, unplaced.
    void load_small(DEV_FAMILY_ENUM family = DEV_FAMILY_GORSEL, const std::string& snapshot = "routed",
                    const T_ENV::BUILD& build = T_ENV::small_design)
    {
        m_env.reset(new T_ENV(T_ENV::small_part(family), build));
        enter(snapshot);
    }
    // crc32 placed and routed on the default part of the family.
    void load_crc32(const std::string& snapshot = "routed")
    {
        m_env.reset(new T_ENV(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL),
                              T_ENV::FROM_FILE{TEST::design_path("crc32.json")}));
        ASSERT_NO_FATAL_FAILURE(place_and_route());
        enter(snapshot);
    }
    // A design of the test's own, placed and routed by the host on the
    // family's smallest part.
    void load_routed(const T_ENV::BUILD& build, DEV_FAMILY_ENUM family = DEV_FAMILY_GORSEL)
    {
        m_env.reset(new T_ENV(T_ENV::small_part(family), build));
        ASSERT_NO_FATAL_FAILURE(place_and_route());
        enter("routed");
    }
    // The environment's design placed, and routed unless asked not to, by
    // the host.
    static void place_and_route(bool route = true)
    {
        DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        const HOST::PLACER_RESULT placed = HOST::place_design(netlist(), *die);
        ASSERT_TRUE(placed.ok) << placed.error;
        if (!route) return;
        routing().clear();
        routing().attach_atom_netlist(&netlist());
        const HOST::ROUTER_RESULT routed = HOST::route_design(netlist(), *die, routing());
        ASSERT_TRUE(routed.ok) << routed.summary();
    }
    // The dispatcher's own answer to a call (the `eco` command answers
    // TCL_OK for a failed query too).
    int run(const std::vector<std::string>& words)
    {
        std::vector<Tcl_Obj*> objs{Tcl_NewStringObj("eco", -1)};
        for (const std::string& w : words) objs.push_back(Tcl_NewStringObj(w.c_str(), static_cast<int>(w.size())));
        for (Tcl_Obj* o : objs) Tcl_IncrRefCount(o);
        KTCL_ARGS args;
        bool stop = false;
        const int parsed = tesk_init_eco_command(&args, &stop, static_cast<int>(objs.size()), objs.data());
        for (Tcl_Obj* o : objs) Tcl_DecrRefCount(o);
        EXPECT_EQ(parsed, TCL_OK) << words[0];
        return parsed == TCL_OK ? TESK_ECO_VCM::process_command(words[0], m_interp, args) : -1;
    }
    void enter(const std::string& snapshot)
    {
        YHD_ROOT::get()->get_design("")->set_snapshot_name(snapshot);
        // ECO mode on the environment: the marker and the name translator.
        ASSERT_EQ(eco({"init_design"}), TCL_OK) << result();
        HOST::journal_clear();
    }

    static CDB_ATOM_NETLIST& netlist() { return *FITCC_ENV::s_env->get_atom_netlist(); }
    static CDB_RE_ROUTING& routing() { return *FITCC_ENV::s_env->get_chip_db_entry()->get_routing(); }
    static std::string saved()
    {
        return HOST::design_to_json(*HOST::current_design()).dump() + "\n" + HOST::routing_to_json(routing()).dump();
    }

    // Evaluates the words as one `eco` call (none is substituted).
    int eco(const std::vector<std::string>& words)
    {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(list);
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("eco", -1));
        for (const std::string& w : words)
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(w.c_str(), static_cast<int>(w.size())));
        const int rc = Tcl_EvalObjEx(m_interp, list, TCL_EVAL_GLOBAL);
        Tcl_DecrRefCount(list);
        return rc;
    }
    std::string result() const { return Tcl_GetStringResult(m_interp); }
    // The integer answer of an `eco` call that must return TCL_OK.
    std::string answer(const std::vector<std::string>& words)
    {
        const int rc = eco(words);
        EXPECT_EQ(rc, TCL_OK) << words[0] << ": " << result();
        return result();
    }
    static size_t depth() { return TESK_ECO_VCM_IMPL::get()->m_checkpoints.size(); }

    // An atom by its short name, and its full name.
    static CDB_ATOM_NODE* atom(const std::string& short_name)
    {
        for (CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
            if (a->get_instance_name() && a->get_instance_name()->get_short_hpath(HDB_HPATH_SHORT) == short_name)
                return a;
        ADD_FAILURE() << "no atom " << short_name;
        return nullptr;
    }
    static std::string name(const std::string& short_name) { return atom(short_name)->get_string_hpath(); }

    // The design's atoms of one kind that are placed, in netlist order.
    template <class KIND>
    static std::vector<CDB_ATOM_NODE*> placed_atoms()
    {
        std::vector<CDB_ATOM_NODE*> v;
        for (CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
            if (dynamic_cast<KIND*>(a) && a->get_location_index() != VCM::UNPLACED) v.push_back(a);
        return v;
    }

    std::unique_ptr<T_ENV> m_env;
    Tcl_Interp* m_interp = nullptr;
};

} // namespace TESK_TEST
