// The host's part of the ALE legality arguments: construction, release of
// the annotation maps, and their filling from the atom-to-cluster data.
#include "lale_args_sys.h"

#include "a2c_interface.h"
#include "gen/host_journal.h"

LALE_ARGS::LALE_ARGS() = default;

LALE_ARGS::~LALE_ARGS() = default;

void LALE_ARGS::populate_from_a2c(const A2C_INTERFACE* a2c)
{
    HOST::journal("LALE_ARGS::populate_from_a2c", a2c ? "a2c" : "null");
    m_iterm_symbols.clear(false, false);
    m_oterm_symbols.clear(false, false);
    m_iterm_symbol_pairs.clear(false, false);
    m_iterm_extra_symbols.clear(false, false);
    if (!a2c) return;
    for (CDB_ATOM_NODE* node : get_nodes()) {
        if (!node) continue;
        for (const CDB_ATOM_ITERM* t : node->citerms()) {
            YSYM s = a2c->get_atom_mapping(t);
            if (s) m_iterm_symbols[t].push_back(s);
        }
        for (const CDB_ATOM_OTERM* t : node->coterms()) {
            YSYM s = a2c->get_atom_mapping(t);
            if (s) m_oterm_symbols[t].push_back(s);
        }
    }
}
