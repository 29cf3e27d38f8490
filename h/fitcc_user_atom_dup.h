#pragma once
// The user's logic duplication: every modifiable atom whose instance
// carries the assignment DUPLICATE_LOGIC (on) and that drives an output
// with two fanouts or more gets one copy (through the atom-modification
// utility, so the change engine can undo it); the copy takes the second
// half of each such output's fanouts. Each changed atom is told to the
// environment and tainted for the timing netlist.
//
// Journal: "FITCC_USER_ATOM_DUP::work(duplicated)" with the number of
// atoms copied; the verdict "FITCC_USER_ATOM_DUP::work" fails the
// operation before it changes anything. A design that asks for no
// duplication succeeds with nothing changed.
#include <cstdint>
#include <vector>
#include "host_api.h"

class FITCC_ENV;

class HOST_API FITCC_USER_ATOM_DUP {
public:
    explicit FITCC_USER_ATOM_DUP(FITCC_ENV* env);
    ~FITCC_USER_ATOM_DUP();
    FITCC_USER_ATOM_DUP(const FITCC_USER_ATOM_DUP&) = delete;
    FITCC_USER_ATOM_DUP& operator=(const FITCC_USER_ATOM_DUP&) = delete;

    bool work();
    // The ids of the copies the last work() made, in netlist order.
    const std::vector<uint32_t>& get_duplicate_ids() const { return m_duplicates; }

private:
    FITCC_ENV* m_env;
    std::vector<uint32_t> m_duplicates;
};
