#pragma once
// Host-side controls of the design database, which the libraries never
// call: reset, the current design, and reading a committed snapshot back.
//
// Start reading at host/yhd/yhd_design.cpp (partitions, states, relinking)
// and host/yhd/yhd_snapshot.cpp (current snapshot, commit, read back).
#include <string>

class YHD_DESIGN;

namespace HOST {

// Forgets the design database (every partition gets its full netlist back
// first while the loaded design still holds them).
void yhd_reset();
// The current design (built from the loaded design on first use), or null.
YHD_DESIGN* yhd_design();
// The folder of a committed snapshot: <output folder>/snapshots/<name>.
std::string yhd_snapshot_folder(const std::string& snapshot);
// Reads a committed snapshot back: its design becomes the loaded design
// and the database takes the snapshot's partition states and routing. On
// failure: false, `error` says why, and the loaded design stays.
bool yhd_load_snapshot(const std::string& snapshot, std::string& error);
// Why the last commit or snapshot change failed.
std::string yhd_last_error();
// The database part of a commit as JSON text (partitions, states, routing),
// as it would be written now; tests compare two of them.
std::string yhd_database_json();
// Writes the design as it is linked now, with its routing, in the host's
// design format: a fitted design that loads again with the same placement
// and routing.
bool yhd_save_fitted_design(const std::string& path, std::string& error);

} // namespace HOST
