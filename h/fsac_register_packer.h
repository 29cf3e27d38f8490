#pragma once
// The host's register packer: it moves registers into the register sites
// of IO, RAM and DSP blocks, and asks an operation interface that a
// library installs for everything fitter-specific (the per-kind packers,
// the legality listeners, the register inputs that may come from the
// block, the delay estimate that ranks candidates).
//
// Start here: FSAC_FF_REGISTER_PACKER_OP, one object per packing run. Its
// steps journal "FSAC_FF_REGISTER_PACKER_OP::<step>(result)" and fail by
// that name (fault injection) before they change anything.
//
// What packing means on the stand-in: the register's mode becomes the
// block's register mode (IO 396, RAM 397, DSP 398) and the placer puts it
// on a register site of the block its partner atom sits in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "cdb_atom_types.h"
#include "fmain_env.h"
#include "host_api.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_DESIGN;
class FITCC_ENV;

// Which IO register a candidate would become.
enum FSAC_IO_RP_REGISTER_TYPE : int {
    FSAC_IO_RP_INPUT_REGISTER = 0,
    FSAC_IO_RP_OUTPUT_REGISTER = 1,
    FSAC_IO_RP_OE_REGISTER = 2,
};

// Why an IO register was or was not packed.
enum FSAC_IO_RP_STATUS : int {
    FSAC_IO_RP_STATUS_PACKED = 0,
    FSAC_IO_RP_STATUS_NOT_ONLY_FANOUT = 1,    // the register has other loads the block cannot carry
    FSAC_IO_RP_STATUS_SITE_TAKEN = 2,         // the block's register site already holds a register
    FSAC_IO_RP_STATUS_LOCATION_CONFLICT = 3,  // the register's location is elsewhere
    FSAC_IO_RP_STATUS_CLOCK_ILLEGAL = 8,      // the clocking rules of the block's region refuse it
};

// One candidate: the register, and the block atom it would go into (for
// IO, the IO buffer).
struct FSAC_REGPACK_CANDIDATE_PAIR {
    FSAC_REGPACK_CANDIDATE_PAIR() = default;
    FSAC_REGPACK_CANDIDATE_PAIR(CDB_ATOM_NODE* reg, CDB_ATOM_NODE* block) : first(reg), second(block) {}
    CDB_ATOM_NODE* first = nullptr;
    CDB_ATOM_NODE* second = nullptr;
};

// The reasons a listener gives for refusing IO candidates, kept for the
// packing report.
class HOST_API FSAC_RP_EXPLANATION {
public:
    struct IO_ENTRY {
        FSAC_IO_RP_STATUS status;
        const CDB_ATOM_NODE* reg;
        const CDB_ATOM_NODE* io;
        std::vector<std::string> submessages;
    };
    void add_io_explanation(FSAC_IO_RP_STATUS status, const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* io);
    // Sets the submessages of the last entry (nothing without one).
    void io_set_submessages(const std::vector<std::string>& messages);
    const std::vector<IO_ENTRY>& io_entries() const { return m_io; }
    void clear() { m_io.clear(); }

private:
    std::vector<IO_ENTRY> m_io;
};

// A legality listener: asked for every candidate; one "no" refuses it.
// A listener that says yes records the pair, so that later candidates are
// judged against what was accepted. Owned by whoever asked the interface
// to create it.
class HOST_API FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER {
public:
    virtual ~FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER();
    virtual bool is_io_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair, FSAC_IO_RP_REGISTER_TYPE type,
                                        FSAC_RP_EXPLANATION* explanation) const = 0;
    virtual bool is_ram_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                         FSAC_RP_EXPLANATION* explanation) const = 0;
    virtual bool is_dsp_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                         FSAC_RP_EXPLANATION* explanation) const = 0;
};

// The per-kind packers: each makes the edit that puts a register into a
// block of its kind. Creation and deletion are journaled
// ("<CLASS>::create", "<CLASS>::delete"); pack journals "<CLASS>::pack(reg, block)".
class HOST_API FSAC_BELGOR_IO_REGISTER_PACKER_OP {
public:
    FSAC_BELGOR_IO_REGISTER_PACKER_OP(FITCC_ENV* env, FITCC_DESIGN* design);
    virtual ~FSAC_BELGOR_IO_REGISTER_PACKER_OP();
    // False when the register may not change.
    bool pack(CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* io_buffer);
    FITCC_ENV* get_env() const { return m_env; }
    FITCC_DESIGN* get_design() const { return m_design; }

private:
    FITCC_ENV* m_env;
    FITCC_DESIGN* m_design;
};

class HOST_API FSAC_FF_RAM_REGISTER_PACKER {
public:
    explicit FSAC_FF_RAM_REGISTER_PACKER(FITCC_ENV* env);
    virtual ~FSAC_FF_RAM_REGISTER_PACKER();
    bool pack(CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* ram);

private:
    FITCC_ENV* m_env;
};

class HOST_API FSAC_DSP_REGISTER_PACKER {
public:
    explicit FSAC_DSP_REGISTER_PACKER(FITCC_ENV* env);
    virtual ~FSAC_DSP_REGISTER_PACKER();
    bool pack(CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* mac);

private:
    FITCC_ENV* m_env;
};

// The DSP packer interface of a family: it makes the DSP register packer
// and takes it back.
class HOST_API FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE {
public:
    explicit FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE(FITCC_ENV* env);
    virtual ~FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE();
    // Null by fault injection under
    // "FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create_dsp_register_packer".
    FSAC_DSP_REGISTER_PACKER* create_dsp_register_packer();
    void release_dsp_register_packer(FSAC_DSP_REGISTER_PACKER* packer);

private:
    FITCC_ENV* m_env;
};

// The register packer's operation interface, implemented by a library and
// set on the host's register-packing operation. The base answers as a
// packer without fitter-specific knowledge: no packers, no listeners, the
// D input only, no delay.
class HOST_API FSAC_FF_REGISTER_PACKER_OP_INTERFACE : public FMAIN_INTERFACE_OBJECT {
public:
    virtual FSAC_BELGOR_IO_REGISTER_PACKER_OP* create_io_register_packer(FITCC_ENV* env, FITCC_DESIGN* design);
    virtual FSAC_FF_RAM_REGISTER_PACKER* create_ram_register_packer(FITCC_ENV* env);
    virtual FSAC_DSP_REGISTER_PACKER* create_mac_register_packer(FITCC_ENV* env);
    // Appends listeners whose ownership passes to the caller.
    virtual void create_register_packer_legality_listeners(
        std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*>& listeners);
    virtual void delete_register_packers();
    // An estimated delay of a connection; `dedicated` is set for a
    // connection that needs no routing.
    virtual int get_delay_for_connection(const CDB_ATOM_OTERM* from, const CDB_ATOM_ITERM* to, bool* dedicated) const;
    // The register inputs that may come from inside the block.
    virtual void get_packing_input_ports_for_register(std::vector<DB_INPUT_PORT_TYPE>* ports);

protected:
    explicit FSAC_FF_REGISTER_PACKER_OP_INTERFACE(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
};

// One refusal of the packing run, as the report prints it.
struct FSAC_RP_REFUSAL {
    std::string reg, block;
    int status = 0;
    std::vector<std::string> submessages;
};

// The host's register packer: one object per packing run, built on the
// caller's stack.
//
//   - initialize_and_sweep_netlist and pack_registers_due_to_location_assignments
//     pack the registers whose location assignment names a register site
//     of an IO, RAM or DSP block (with the block's atom sitting there);
//   - pack_registers_opportunistically packs a register driven only by an
//     input buffer into the buffer's input register site, a register that
//     only drives an output buffer into its output register site, and the
//     registers that only feed a DSP block's or a RAM's data inputs, or
//     that a DSP block's or RAM's output drives, into that block's
//     register sites; candidates of one block in order of the interface's
//     delay estimate, smallest first;
//   - pack_ram_register_aggressively also packs RAM input registers that
//     feed other logic too.
// An IO block has one output pin into the core and a few data pins from
// it: an input register is packed only when its buffer feeds nothing else,
// and an IO register only when the signals its block then takes from the
// core fit those pins. Every candidate is put to every listener the
// interface creates; the
// refusals are kept (get_refusals) and printed in the packing report.
class HOST_API FSAC_FF_REGISTER_PACKER_OP {
public:
    // Null clears it. The host does not own the interface.
    static void set_op_interface(FSAC_FF_REGISTER_PACKER_OP_INTERFACE* iface);
    static FSAC_FF_REGISTER_PACKER_OP_INTERFACE* get_op_interface();

    // `aggressive_ram`: the run packs RAM registers aggressively.
    explicit FSAC_FF_REGISTER_PACKER_OP(bool aggressive_ram = false);
    ~FSAC_FF_REGISTER_PACKER_OP();
    FSAC_FF_REGISTER_PACKER_OP(const FSAC_FF_REGISTER_PACKER_OP&) = delete;
    FSAC_FF_REGISTER_PACKER_OP& operator=(const FSAC_FF_REGISTER_PACKER_OP&) = delete;
    bool is_aggressive_ram() const { return m_aggressive_ram; }

    // The timing the packer's choices are weighed by: the host's quick
    // analysis (false when it cannot be made).
    bool perform_timing_analysis();
    // Readies the run: a netlist to work on, the listeners.
    bool initialize_and_sweep_netlist();
    bool pack_registers_due_to_location_assignments();
    bool pack_registers_opportunistically();
    bool pack_ram_register_aggressively();
    // Releases what the packer keeps between runs.
    static void free_permanent_data();

    // What this run packed ("reg -> block" names) and refused, in order.
    const std::vector<std::pair<std::string, std::string>>& get_packed() const { return m_packed; }
    const std::vector<FSAC_RP_REFUSAL>& get_refusals() const { return m_refusals; }
    // The packing report: one line per packed register, then each refusal
    // with its status and submessages.
    std::string report() const;

private:
    struct CANDIDATE;
    bool ready();
    bool pack_candidates(std::vector<CANDIDATE>& candidates);
    bool feasible(const CANDIDATE& c);
    static bool block_partner(CDB_ATOM_NODE* reg, bool dsp, CANDIDATE& c);
    void make_packers();

    bool m_aggressive_ram;
    bool m_ready = false;
    std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*> m_listeners;
    FSAC_BELGOR_IO_REGISTER_PACKER_OP* m_io = nullptr;
    FSAC_FF_RAM_REGISTER_PACKER* m_ram = nullptr;
    FSAC_DSP_REGISTER_PACKER* m_dsp = nullptr;
    std::vector<std::pair<std::string, std::string>> m_packed;
    std::vector<FSAC_RP_REFUSAL> m_refusals;
};
