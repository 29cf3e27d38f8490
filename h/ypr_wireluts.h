#pragma once
// Wire LUTs of partial reconfiguration: the buffer cells at the input and
// output boundary of a reconfigurable partition. The stand-in's designs
// have no reconfigurable partitions, so no atom is one; each query
// journals "YPR::WIRELUTS::<query>(atom id)" and can be flipped by name.
#include "host_api.h"

class CDB_ATOM_NODE;

namespace YPR {

class HOST_API WIRELUTS {
public:
    static bool is_pr_input_wirelut(const CDB_ATOM_NODE* atom);
    static bool is_pr_output_wirelut(const CDB_ATOM_NODE* atom);
};

} // namespace YPR
