#pragma once
// The host's carry-chain walk. A library says what a chain is through two
// hooks; the host finds the heads, follows each chain and propagates
// location constraints along it, so that a chain is placed together.
//
// work():
//   1. Every atom of the netlist, in walk order (FLATTEN), that
//      carry_chain_is_head answers true for starts a chain; the chain
//      follows carry_chain_get_next_atom until it answers null. An atom
//      met twice in one chain is a loop: that chain's walk stops there and
//      is an error.
//   2. In each chain, the first member in chain order with a location
//      constraint (its NODE_LOCATION assignment) is the anchor. Every
//      member without one gets the LAB of the anchor's site as its
//      NODE_LOCATION. A chain longer than one LAB's LUT sites continues
//      in the LABs of the same column: segments of that many cells, the
//      anchor's segment in the anchor's LAB, earlier segments in the LABs
//      below it, later ones above. A segment with no LAB to go to is an
//      error; so is an anchor whose constraint is not in a LAB.
//   3. Without a current device nothing is propagated (there are no
//      sites to name).
// The result is false when any chain had an error; each error is printed
// on standard error as "Error: <text>" and kept in get_errors().
//
// Journal: "FSAC_CHAIN_LOC_PROPAGATE_OP::work(chains, propagated, ok)";
// work fails by fault injection under that name.
#include <string>
#include <utility>
#include <vector>
#include "host_api.h"

class CDB_ATOM_NODE;
class FITCC_ENV;

class HOST_API FSAC_CHAIN_LOC_PROPAGATE_OP {
public:
    explicit FSAC_CHAIN_LOC_PROPAGATE_OP(FITCC_ENV* env) : m_env(env) {}
    FSAC_CHAIN_LOC_PROPAGATE_OP(const FSAC_CHAIN_LOC_PROPAGATE_OP&) = delete;
    FSAC_CHAIN_LOC_PROPAGATE_OP& operator=(const FSAC_CHAIN_LOC_PROPAGATE_OP&) = delete;

    bool work();

    // The hooks, in slot order.
    virtual bool carry_chain_is_head(CDB_ATOM_NODE* atom) = 0;
    virtual CDB_ATOM_NODE* carry_chain_get_next_atom(CDB_ATOM_NODE* atom) = 0;

    FITCC_ENV* get_env() const { return m_env; }
    // What the last work() found: the chains (heads first), the
    // constraints it gave (atom name, location), and its errors.
    const std::vector<std::vector<CDB_ATOM_NODE*>>& get_chains() const { return m_chains; }
    const std::vector<std::pair<std::string, std::string>>& get_propagated() const { return m_propagated; }
    const std::vector<std::string>& get_errors() const { return m_errors; }

protected:
    // Not virtual: the operation lives on its user's stack as its own type.
    ~FSAC_CHAIN_LOC_PROPAGATE_OP() = default;

private:
    void walk_chains();
    void propagate(const std::vector<CDB_ATOM_NODE*>& chain);
    void error(std::string text);

    FITCC_ENV* m_env;
    std::vector<std::vector<CDB_ATOM_NODE*>> m_chains;
    std::vector<std::pair<std::string, std::string>> m_propagated;
    std::vector<std::string> m_errors;
};
