#pragma once
// Connection edits of the `eco` language (connect, disconnect,
// disconnect_tlp, reroute) and the small services that name an input port
// and reason about top-level ports (TLP iterms: the routed end point of a
// connection) and the pipeline-register chain in front of one.
//
// The iterm changed last is kept as (atom id, port type, index) and found
// again at each use: once its atom is gone (deleted, taken back by a
// restore, the design unloaded) "-" names no term rather than a stale one.
#include <tcl.h>
#include <cstdint>
#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class KTCL_ARGS;

class TESK_ECO_UTIL {
public:
    TESK_ECO_UTIL() = delete;
    // The term across the partition boundary that a boundary-port atom's
    // input (output) term stands for; null when there is none. Clearing an
    // inversion mark on the way goes through the change engine.
    static CDB_ATOM_ITERM* get_iterm_for_bp(CDB_ATOM_ITERM* iterm);
    static CDB_ATOM_OTERM* get_oterm_for_bp(CDB_ATOM_OTERM* oterm);
};

namespace TESK_ECO_CONNECT {

// The handlers; 1 for success, 0 for failure.
int parse_connect_iterm(KTCL_ARGS& args);
// `tlp` is set for the word disconnect_tlp.
int parse_disconnect_iterm(KTCL_ARGS& args, bool tlp);
int parse_reroute_iterm(const std::string& text);

// The empty text and "-" name the iterm changed last; other text is the
// translator's. A miss posts "Failed to find iterm" unless quiet.
CDB_ATOM_ITERM* get_iterm_from_user_string(std::string text, bool quiet);
// The iterm changed last (null: none, or its atom is gone).
CDB_ATOM_ITERM* get_last_modified_iterm();
void set_last_modified_iterm(const CDB_ATOM_ITERM* iterm);
// Forgets the iterm changed last when it belongs to this atom id (any atom
// with the all-ones id).
void forget_last_modified_iterm(uint32_t atom_id = 0xFFFFFFFFu);

bool is_tlp_iterm(const CDB_ATOM_ITERM* iterm);
// The TLP iterms that the connections through an iterm end on, found
// forwards, depth first; an iterm met again over another path is listed
// again, but a port is expanded once, so a loop ends the walk.
std::vector<CDB_ATOM_ITERM*> get_tlp_iterms(CDB_ATOM_ITERM* iterm);
std::vector<CDB_ATOM_ITERM*> get_iterms_sharing_tlp(const CDB_ATOM_ITERM* iterm);
// The hop index of `iterm` on the pipeline-register chain in front of the
// TLP iterm, or the number of registers on it for a null iterm. A chain
// without a driver answers 0 after posting "ECO: cannot find the driver".
uint32_t getk(CDB_ATOM_ITERM* tlp_iterm, CDB_ATOM_ITERM* iterm, bool* found = nullptr);

} // namespace TESK_ECO_CONNECT
