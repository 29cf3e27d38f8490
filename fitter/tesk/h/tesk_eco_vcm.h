#pragma once
// The `eco` sub-command language: its dispatcher (TESK_ECO_VCM) and the
// wrapper of the host's change engine that every ECO edit goes through
// (TESK_ECO_VCM_IMPL).
//
// Start here: TESK_ECO_VCM::process_command runs one sub-command. Control
// words (undo, checkpoint, the timing and batch modes) act at once; queries
// pass their handler's result through; every other word is an edit: the
// engine's checkpoint is pushed on the undo stack first, the handler runs,
// and with automatic legalisation on a successful edit is legalised at once
// and taken back when that fails.
//
// Handler contract: a handler reads arg1 to arg5 of the `eco` arguments as
// text, returns nonzero for success, posts its own errors, and changes the
// netlist only through the wrapper, so the pushed checkpoint can undo it.
// It may take and restore checkpoints of its own through the wrapper but
// never pushes or pops the undo stack. Nested `eco` text it evaluates runs
// through the dispatcher in full, with its own undo entry.
#include <tcl.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "vcm_change_engine_sys.h"

class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_INFO;
class FITCC_ENV;
class KTCL_ARGS;

// The one wrapper of the change engine for the design in ECO mode; created
// on first use, destroyed at unload, after timing updates and algorithm
// runs. The undo stack and the implement arguments die with it.
class TESK_ECO_VCM_IMPL {
public:
    // The wrapper, created on first use: an engine in state PLACED for a
    // design whose current snapshot is "placed" or earlier, ROUTED for a
    // later one, with the dispatcher's timing and batch modes applied.
    static TESK_ECO_VCM_IMPL* get();
    // Whether the wrapper exists now (nothing is created).
    static bool exists();
    // Deletes the wrapper with its engine, undo stack and arguments.
    static void destroy();

    ~TESK_ECO_VCM_IMPL();
    TESK_ECO_VCM_IMPL(const TESK_ECO_VCM_IMPL&) = delete;
    TESK_ECO_VCM_IMPL& operator=(const TESK_ECO_VCM_IMPL&) = delete;

    uint64_t get_checkpoint_id();
    // Brings the engine back to the checkpoint. The name translator follows
    // (atoms the restore brought back get their names again, removed ones
    // lose them) and the change-report rows added at or after the checkpoint
    // by this engine are withdrawn.
    void restore_checkpoint(uint64_t id);
    void clear_checkpoints();

    // The thin edits; each answers true whatever the engine did (the next
    // legalisation tells), except move_node and set_atom_parameter, which
    // answer the engine's verdict. connect_iterm disconnects the iterm
    // first unless the oterm drives it already.
    bool connect_iterm(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm, bool remove_routing, bool invert, bool global);
    bool disconnect_iterm(CDB_ATOM_ITERM* iterm, bool remove_routing);
    bool reroute_iterm(CDB_ATOM_ITERM* iterm);
    // VCM::UNPLACED unplaces the node.
    bool move_node(CDB_ATOM_NODE* node, uint32_t gid);
    bool add_node(CDB_ATOM_NODE* node);
    // Drops the node's names from the translator, then deletes it.
    void delete_node(CDB_ATOM_NODE* node);
    bool set_atom_parameter(CDB_ATOM_NODE* node, CGA_BOOL_DATA_ENUM param, bool value);

    // Turns the pending edits into a legal, routed, timed design. Deferred
    // (status 11, nothing run, the last result kept) while a modified atom
    // other than a tepi-marked register is unplaced. A failure with an
    // interpreter leaves "eco legalize: failed (<reason>)" as its result.
    // The result carries the status only; the full one is the dispatcher's
    // last result.
    VCM_RESULT legalize(Tcl_Interp* interp);
    // The legalisation of a placement trial: never deferred; the implement
    // step leaves out the modified atoms that are still unplaced (other
    // than the one tried) and their connections, so two new atoms can be
    // placed one after the other.
    VCM_RESULT legalize_trial();

    // Which engine this is: a new number for every wrapper of the process.
    uint64_t get_serial() const { return m_serial; }

    FITCC_ENV* m_env = nullptr;
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> m_amu;
    std::unique_ptr<VCM> m_vcm;
    VCM_IMPLEMENT_ARGS m_implement_args;
    // The dispatcher's undo stack, oldest first.
    std::vector<uint64_t> m_checkpoints;

private:
    TESK_ECO_VCM_IMPL();
    VCM_RESULT implement(Tcl_Interp* interp, bool trial);
    uint64_t m_serial = 0;
};

class TESK_ECO_VCM {
public:
    TESK_ECO_VCM() = delete;

    // Runs one sub-command (`command` is the word, `args` the parsed `eco`
    // arguments: arg1 to arg5 are positional options 4 to 8). Nonzero for
    // success. No exception of a handler leaves it: the edit is taken back,
    // "eco <word>: <reason>" is posted and the answer is 0.
    static int process_command(const std::string& command, Tcl_Interp* interp, KTCL_ARGS& args);

    // The full result of the last implement step that ran (never null).
    static VCM_RESULT* get_last_vcm_result();
    // Delay annotation (and with it the timing update) after legalisation.
    static bool is_idat_enabled();
    // Timing analysis after legalisation (its mode is not 0).
    static bool is_ista_enabled();
    // The modes as the handlers of the language read them.
    static bool is_batch_mode();
    static uint8_t get_ista_mode();
    static bool is_legalize_immediately();
    // For a handler that runs nested edits with its own setting; it puts
    // the old value back before it returns.
    static void set_legalize_immediately(bool on);

    // The fast incremental recompile flow around its driver: the driver,
    // then on success the tap step (when the synthesis step was skipped or
    // the setting vr_eco_always_run_klop is on) and the commit; on failure
    // the timing models are let go and the design is unloaded. Answers 1
    // on success; the driver arrives with the recompile, so the dispatcher's
    // row does not call this yet.
    using RECOMPILE_DRIVER = bool (*)(Tcl_Interp*, KTCL_ARGS&);
    static int run_fast_recompile_flow(Tcl_Interp* interp, KTCL_ARGS& args, RECOMPILE_DRIVER driver);

    // Deletes the wrapper, when there is one (at unload and after timing
    // updates).
    static void tear_down();
    // Modified atoms with an undriven input or an output without fanout,
    // in the engine's order. Inputs tied to a constant, inputs the design
    // lets stay open and control or chain inputs that read a fixed value
    // while undriven (enables, clears, presets, loads) do not count.
    static std::vector<CDB_ATOM_NODE*> get_unconnected_atoms();
    // Modified atoms without a location (ports and black boxes left out).
    static std::vector<CDB_ATOM_NODE*> get_unplaced_atoms();
    // The same; with `skip_tepi_marked` registers meant for pipeline-register
    // sites are left out too.
    static std::vector<CDB_ATOM_NODE*> get_unplaced_atoms_local(bool skip_tepi_marked);
    // Whether the atoms of one logic element form a legal combination at
    // their locations on the current device.
    static bool check_ale(const std::vector<CDB_ATOM_NODE*>& atoms);

    // The current device's die information.
    static const DYGR_ROUTE_INFO* get_route_info();
    static const DYGR_PLACE_INFO* get_place_info();
};

// Texts of the change engine's statuses, as its debug lines, reports and
// failure texts print them.
extern const char* const vcm_status_descriptions[12];
extern const char* const find_loc_descriptions[10];
