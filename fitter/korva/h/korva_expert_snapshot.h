#pragma once
// Whether intermediate snapshots of the fit are committed, and why. The
// exported korva_write_intermediate_snapshot (korva_main.h) decides once
// per process and tells the user in one message; these are the decision
// itself, for a name space and a command line.
#include <string>
#include <utility>

class HDB_NAMESPACE;

// {commit, reason}
using KORVA_SNAPSHOT_DECISION = std::pair<bool, std::string>;

// The decision, with its information message (none when the run is a
// single stage, named by a stage flag on the command line, and nothing
// asks for snapshots).
KORVA_SNAPSHOT_DECISION korva_write_intermediate_snapshot_and_report_reason_(const HDB_NAMESPACE* name_space,
                                                                             const std::string& command_line);
// The decision alone.
KORVA_SNAPSHOT_DECISION korva_write_intermediate_snapshot_(const HDB_NAMESPACE* name_space);
