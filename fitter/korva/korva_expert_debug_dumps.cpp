// Debug dumps of the flow, each behind its own setting: netlist dumps
// (text, ".atm" and JSON), the final placement echo, a one-off timing
// design dump, a timing-accessories self-test, and the pipeline-register
// (tepi) K-distribution. None of them changes the design. Files whose
// names come from the design go into the output folder under safe names.
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_atom_dumper.h"
#include "cut_tepi_util.h"
#include "fio_path.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "h/korva_util.h"
#include "json_writer.h"
#include "tdb_manager.h"
#include "tdb_timing_model.h"
#include "tdc_accessories.h"
#include "ytl_hash_set_lite_sys.h"

namespace {

using ATOM_ID_SET = CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::ATOM_ID_SET;

// A null design gives 0, so the before and after lines of do_debug_racad can be printed without a
// design.
unsigned long long design_cookie(FITCC_DESIGN* design) { return design ? design->get_cookie() : 0; }

} // namespace

// Two independent outputs. The JSON dump follows its own global setting and ignores setting_name;
// the text and ".atm" dumps follow setting_name. With design "top" and dump_name "post_place" the
// files are "top.post_place", "top.post_place.json" and "top.post_place.atm", their paths built by
// output_file_path.
void KORVA_EXPERT::dump_netlists(const std::string& setting_name, const std::string& dump_name)
{
    CMP_FACADE* cmp = m_cmp ? m_cmp : m_env->get_cmp();
    const std::string base = cmp->get_design_name() + "." + dump_name;
    // Read once: every later dump costs one test.
    static const bool dump_json = cfg_is_on("debug_dump_netlist_to_json", false);
    if (dump_json)
        dump_json_file_for_atom_netlist(m_env->get_atom_netlist(), FITTER_FILES::output_file_path(base + ".json").c_str());

    // An empty name means the caller has already decided, as dump_placement does after testing its
    // own settings. Any other name must be a setting that is on.
    if (setting_name.empty() || cfg_is_on(setting_name.c_str(), false)) {
        const std::string path = FITTER_FILES::output_file_path(base);
        {
            // The inner block ends the dumper's life before the design starts on the ".atm" file.
            CUT_ATOM_DUMPER dumper(m_env->get_chip_db_entry());
            dumper.dump_current_atom_netlist(FIO_PATH(path), true);
        }
        FITCC_DESIGN* design = m_design ? m_design : m_env->get_design();
        if (design) design->dump_current_atom_netlist_to_atm_file(path + ".atm");
    }
}

// Exports the whole flattened netlist as one JSON object. file_name must not be null, since a path
// is built from it directly. A null netlist still reaches the export, with both id sets empty.
void KORVA_EXPERT::dump_json_file_for_atom_netlist(CDB_ATOM_NETLIST* netlist, const char* file_name)
{
    ATOM_ID_SET atoms;
    if (netlist)
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) atoms.insert(static_cast<int>(atom->get_id()));
    // Copied after the loop has filled the first set, so the filter set and the fan-in set name
    // the same atoms and no fan-in atom lies outside the selection.
    const ATOM_ID_SET fanin_atoms(atoms);

    const std::filesystem::path path(file_name);
    std::error_code ignored;
    // A bare file name has no parent to create. The error-code form reports a failed creation
    // without throwing; the failure then shows up as a stream that does not open.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    // A file that cannot be opened leaves the stream failed, and the
    // writer then writes nothing: a debug dump never stops the fit.
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    json::Object* object = CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::filter_and_export_subgraph(
        atoms, fanin_atoms, netlist, CDB_TRAVERSE::LOCAL);
    {
        // The writer lives in its own block so that it is destroyed before the stream is flushed
        // and closed, and before the object it writes from is deleted.
        json::Writer writer(out, 0);
        writer.Write_i(*object);
    }
    out.flush();
    out.close();
    // The export hands back a raw pointer that this function owns. It is freed last, when nothing
    // refers to it any more.
    delete object;
}

// Either setting is enough. The echo file has a fixed name, so a second call in the same directory
// uses the same file name; the netlist dump that follows carries the design name.
void KORVA_EXPERT::dump_placement()
{
    if (!cfg_is_on("fitcc_dump_final_placement", false) && !cfg_is_on("trz_print_placement_echo_files", false)) return;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Dumping final placement annotated on atoms to file fitcc_final_placement.echo...");
    FITCC_DESIGN* design = m_design ? m_design : m_env->get_design();
    if (design) design->dump_locations_annotated_on_atoms("fitcc_final_placement.echo");
    // The empty setting name makes the text and ".atm" dumps unconditional here, because the test
    // at the top has already been passed.
    dump_netlists("", "post_place");
}

// Turns the snapshot setting on around a single request for the timing utility, then off again, so
// that later timing builds do not see it.
void KORVA_EXPERT::generate_debug_pti_design_dump_file()
{
    if (!cfg_is_on("generate_single_pti_dump_design_snapshot", false)) return;
    msg_vdebug_impl(MSG_D_LEVEL_2, "generate_single_pti_dump_design_snapshot set, enabling pti_dump_design_snapshot");
    // Already on: the regular timing builds write the dump.
    if (cfg_is_on("pti_dump_design_snapshot", false)) return;

    // Must come before the request below, which runs while the setting is on.
    cfg_set_on("pti_dump_design_snapshot");
    CMP_FACADE* cmp = m_cmp ? m_cmp : m_env->get_cmp();
    FITCC_TDC_UTILITY* tdc = m_env->get_tdc_utility_or_create_if_necessary(
        0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, cmp->get_timing_request_flag(), false, true, false, nullptr, false,
        false);
    INTERNAL_CHECK(tdc != nullptr, "tdc_utility != NULL", "KORVA");
    // Confirms that the setting stayed on throughout the request; had something switched it off,
    // the snapshot could be missing without any sign.
    INTERNAL_CHECK(cfg_is_on("pti_dump_design_snapshot", false), "cfg_is_on(\"pti_dump_design_snapshot\")", "KORVA");
    // Plain off restores the earlier state: the early return above has already dealt with the case
    // where the setting was on at entry.
    cfg_set_off("pti_dump_design_snapshot");
}

// Runs one full delay annotation plus an optional number of repeats, each timed and checkpointed.
// The design is used just for its cookie, logged before and after so that a change made by the
// self-test can be spotted. With korva_debug_run_additional_racad_calls at 2, the labels are
// DEBUG-RACAD, DEBUG-RACAD-1 and DEBUG-RACAD-2.
void KORVA_EXPERT::do_debug_racad()
{
    FITCC_DESIGN* design = m_design ? m_design : m_env->get_design();
    const int64_t start = gen_get_current_time_seconds();
    msg_vdebug_impl(MSG_D_LEVEL_2, "before do_debug_racad cookie: %llu", design_cookie(design));

    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    TDB_NETLIST* tdb_netlist = TDB_MANAGER::get().get_tdb_netlist();
    INTERNAL_CHECK(tdb_netlist != nullptr, "tdb_netlist", "KORVA");
    const TDB_TIMING_MODEL model = TDB_TIMING_MODEL::create_default_timing_model(m_cmp ? m_cmp : m_env->get_cmp(), 0);
    TDB_CORNER_MANAGER* corners = tdb_netlist->get_corner_manager();
    // The corner is switched only when it differs from the default model, so a matching corner
    // costs nothing.
    if (corners->get_current_corner() != model) corners->change_corner(model);

    accessories->checkpoint("Pre-DEBUG-RACAD", true);
    accessories->prepare();
    TDC_DELAY_ANNOTATION_OPTIONS options = accessories->get_delay_annotation_options();
    options.m_annotate_interconnect = true;
    options.m_annotate_cells = true;
    // A full run each time. The repeats reuse these same options, which keeps their elapsed times
    // comparable with the first.
    options.m_incremental = false;
    options.m_router_mode = cfg_is_on("korva_debug_run_racad_router_mode", false);
    accessories->run_delay_annotation(0, options, true);

    const int repeats = cfg_get_int_value("korva_debug_run_additional_racad_calls", 0);
    // No repetition (also a negative count): the run ends here.
    if (repeats <= 0) accessories->release();
    accessories->checkpoint("DEBUG-RACAD", true);
    msg_vdebug_impl(MSG_D_LEVEL_2, "DEBUG-RACAD elapsed time = %s",
                    gen_format_elapsed_time(gen_get_current_time_seconds() - start).c_str());

    // The accessories stay prepared from the first run, so the repeats time annotation without
    // another prepare. The body does not run when the count is zero or negative.
    for (int i = 1; i <= repeats; ++i) {
        const std::string label = "DEBUG-RACAD-" + std::to_string(i);
        const int64_t repetition_start = gen_get_current_time_seconds();
        accessories->run_delay_annotation(0, options, true);
        // Release comes once, after the last annotation and before its checkpoint. With 3 repeats
        // that is at i == 3; an earlier release would take the prepared state away from the runs
        // still to come.
        if (i == repeats) accessories->release();
        accessories->checkpoint(label, true);
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s elapsed time = %s", label.c_str(),
                        gen_format_elapsed_time(gen_get_current_time_seconds() - repetition_start).c_str());
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "after do_debug_racad cookie: %llu", design_cookie(design));
}

// Works in two passes. The first collects the non-tepi outputs that feed the D input of a tepi
// register; the second walks forward from each of them and counts the non-tepi inputs reached,
// grouped by K, the number of tepi registers passed.
void korva_dump_tepi_stats(CDB_ATOM_NETLIST* netlist)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist != nullptr", "KORVA");
    msg_vdebug_impl(MSG_D_LEVEL_2, "Entering TEPI K-distribution Statistics");
    auto is_tepi = [](const CDB_ATOM_NODE* atom) { return CUT_ATOM_UTIL::is_tepi_marked_reg(atom); };

    int tepi_count = 0;
    YTL_HASH_SET_LITE<const CDB_ATOM_OTERM*> drivers;
    for (const CDB_ATOM_NODE* atom : static_cast<const CDB_ATOM_NETLIST*>(netlist)->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!is_tepi(atom)) continue;
        ++tepi_count;
        const CDB_ATOM_ITERM* data = atom->get_input_term_by_type(DB_IPORT_D);
        const CDB_ATOM_OTERM* source = data ? data->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        // A source that is itself tepi lies inside a chain, so it starts no walk. The set keeps a
        // driver once even if it feeds several registers. A register without a driven D input is
        // counted above but adds no driver.
        if (source && !is_tepi(source->get_my_node())) drivers.insert(source);
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Total Tepi Count : %d", tepi_count);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Total Non-TEPI Nodes driving TEPI: %d", static_cast<int>(drivers.size()));

    int sink_count = 0;
    std::map<int32_t, int32_t> k_distribution;
    for (const CDB_ATOM_OTERM* driver : drivers) {
        // Level by level: level K holds the outputs of the K-th tepi
        // register after the driver. A register output is queued once per
        // walk, so a ring of tepi registers ends the walk.
        std::vector<const CDB_ATOM_OTERM*> level_ports{driver};
        // A fresh set per driver: a register that two drivers reach is walked, and its sinks
        // counted, once for each.
        YTL_HASH_SET_LITE<const CDB_ATOM_OTERM*> queued;
        int32_t level = 0;
        while (!level_ports.empty()) {
            std::vector<const CDB_ATOM_OTERM*> next_ports;
            for (const CDB_ATOM_OTERM* port : level_ports) {
                for (const CDB_ATOM_ITERM* sink : port->fanout(CDB_TRAVERSE::FLATTEN)) {
                    const CDB_ATOM_NODE* atom = sink->get_my_node();
                    if (is_tepi(atom)) {
                        const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OPORT_Q);
                        INTERNAL_CHECK(out != nullptr, "sink != nullptr", "KORVA");
                        // Insertion fails for an output already seen in this walk. In a ring A to
                        // B to A, A is not queued again, so the next level comes out empty and the
                        // loop stops.
                        if (queued.insert(out).second) next_ports.push_back(out);
                    } else if (level > 0) {
                        // Level 0 is left out because those sinks hang directly on the driver with
                        // no tepi register between. The count is per input terminal, so an atom
                        // with two inputs on the same register output adds 2.
                        ++sink_count;
                        ++k_distribution[level];
                    }
                }
            }
            level_ports.swap(next_ports);
            // For a driver feeding T1, where T1 feeds a LUT and T2, and T2 feeds another LUT:
            // level 0 queues T1, level 1 counts one sink and queues T2, level 2 counts one more.
            // The result is K = 1 and K = 2 with a count of 1 each.
            ++level;
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Total Sink Nodes driven by TEPI: %d", sink_count);
    // The map is ordered by key, so the lines come out with K rising. Their counts add up to the
    // sink total printed above.
    for (const auto& entry : k_distribution)
        msg_vdebug_impl(MSG_D_LEVEL_2, "K = %d, Count = %d", entry.first, entry.second);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Exiting TEPI K-distribution Statistics");
}
