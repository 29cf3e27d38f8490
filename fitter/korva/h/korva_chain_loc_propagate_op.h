#pragma once
// Carry-chain location propagation: the flow's answers to the host walk's
// two questions (is this cell a chain head, which cell comes next). A
// chain is a run of combinational cells linked through their carry
// outputs (port types 0 and 252) into carry inputs (2) or chain inputs (273).
#include "fsac_chain_loc_propagate_op.h"

class FITCC_ENV;
class CDB_ATOM_NODE;

class KORVA_CHAIN_LOC_PROPAGATE_OP : public FSAC_CHAIN_LOC_PROPAGATE_OP {
public:
    explicit KORVA_CHAIN_LOC_PROPAGATE_OP(FITCC_ENV* env) : FSAC_CHAIN_LOC_PROPAGATE_OP(env) {}
    ~KORVA_CHAIN_LOC_PROPAGATE_OP() = default;

    // Builds the operation, runs the host walk and answers its result.
    static bool propagate_constraints(FITCC_ENV* env);

    bool carry_chain_is_head(CDB_ATOM_NODE* atom) override;
    CDB_ATOM_NODE* carry_chain_get_next_atom(CDB_ATOM_NODE* atom) override;
};
