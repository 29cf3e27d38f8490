#pragma once
// Owner of the timing netlist: builds it from the atom netlist (with the
// routing and placement when present), keeps it in memory and writes it
// to and reads it from the output folder.
//
// Start here: build_tdb_netlist; then sta_analysis.h. The netlist file is
// "<output folder>/tdb_netlist.tdbx"; "is it on disk" is whether that file
// exists, "is it in memory" whether the manager holds a netlist.
// Timing nodes point at atom terms: after atoms are edited (and marked in
// the taint manager), rebuild before reading the timing netlist again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_routing_sys.h"
#include "host_api.h"
#include "tdb_netlist_sys.h"

class DEV_DEVICE;

// A clock definition: a name, a period and the hierarchical name of the
// atom whose output carries it.
struct TDB_CLOCK_DEFINITION {
    std::string name;
    int64_t period_ps = 0;
    std::string target;
    int64_t uncertainty_ps = 0;
};

// An input or output delay of a pin (by name) relative to a clock (by name).
struct TDB_IO_DELAY_DEFINITION {
    std::string port;
    std::string clock;
    bool output = false;
    int64_t max_ps = 0;
    int64_t min_ps = 0;
};

// What a timing netlist is built from. Null routing (or a routing without
// trees) estimates interconnect from placement distance; a null device
// leaves every connection at the unplaced estimate. With no clock
// definitions every net that drives a register clock input is a clock of
// the period set by "host_default_clock_period_ps" (default 10000).
struct TDB_BUILD_INPUT {
    const CDB_ATOM_NETLIST* netlist = nullptr;
    const CDB_RE_ROUTING* routing = nullptr;
    const DEV_DEVICE* device = nullptr;
    std::vector<TDB_CLOCK_DEFINITION> clocks;
    std::vector<TDB_IO_DELAY_DEFINITION> io_delays;
    // Corners to load; empty: the slow and fast defaults.
    std::vector<TDB_TIMING_MODEL> models;
};

class HOST_API TDB_MANAGER {
public:
    static TDB_MANAGER& get();

    // The netlist in memory, or null.
    TDB_NETLIST* get_tdb_netlist() const { return m_netlist.get(); }
    bool is_tdb_netlist_in_memory() const { return m_netlist != nullptr; }
    bool is_tdb_netlist_on_disk() const;
    std::string get_tdb_netlist_file_path() const;

    // Builds (replacing the one in memory) and answers the new netlist;
    // null when the input names no atom netlist.
    TDB_NETLIST* build_tdb_netlist(const TDB_BUILD_INPUT& input);
    // Rebuilds from the input of the last build (after atom edits), clears
    // the taint manager and says the netlist reflects the atoms exactly.
    // Null when nothing was built before.
    TDB_NETLIST* rebuild_tdb_netlist();
    // Recomputes the interconnect delays of every corner from the routing
    // and placement of the last build's input (after routing changed).
    bool reannotate_interconnect_delays();
    const TDB_BUILD_INPUT& get_build_input() const { return m_input; }
    // The cookie the atom netlist had when the netlist in memory was built,
    // rebuilt or read (CDB_ATOM_NETLIST::get_cookie): a different cookie
    // now means atoms were edited since and the nodes may name atoms
    // that are gone.
    uint64_t get_built_atom_cookie() const { return m_atom_cookie; }

    // Disk: the netlist with its clocks and the delays of every loaded
    // corner. Writing needs a netlist in memory; reading needs the atom
    // netlist it was built on (found again by atom id and slot) and
    // replaces the netlist in memory. `with_corners` false reads the
    // structure and leaves every delay 0.
    bool write_tdb_netlist_to_disk();
    bool read_tdb_netlist_from_disk(bool with_corners);
    bool delete_tdb_netlist_from_disk();
    void delete_tdb_netlist_in_memory();
    // Corner delays: writes the listed loaded corners to
    // "<output folder>/tdb_corners.tdbx"; reads listed corners back into the
    // netlist in memory (loading them when absent). False when a listed
    // corner is missing on either side.
    bool write_tdb_corners_to_disk(const std::vector<TDB_TIMING_MODEL>& models);
    bool read_tdb_corners_from_disk(const std::vector<TDB_TIMING_MODEL>& models);

    // Forgets everything (tests, shutdown).
    void reset();

private:
    // The host keeps the one instance (host/tdb, TDB_MANAGER_OWNER).
    friend struct TDB_MANAGER_OWNER;
    TDB_MANAGER() = default;
    std::unique_ptr<TDB_NETLIST> m_netlist;
    TDB_BUILD_INPUT m_input;
    uint64_t m_atom_cookie = 0;
};
