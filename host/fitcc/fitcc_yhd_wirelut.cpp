/*
 * Answers the wire-LUT requests without changing a design: the calls are journaled, and those that
 * return a bool first pass a proposed result through HOST::verdict. The insertions that take a
 * design propose success only for a non-null pointer, while insert_wireluts and constrain_wireluts
 * propose it unconditionally.
 */
#include "fitcc_yhd_wirelut.h"
#include "gen/host_journal.h"

namespace {
// The verdict comes before the journal entry, so the entry holds the result the caller gets, not
// the proposed one.
bool op(const char* name, bool ok)
{
    const bool result = HOST::verdict(name, ok);
    HOST::journal(name, result);
    return result;
}
} // namespace

bool FITCC_YHD_WIRELUT::insert_wireluts() { return op("FITCC_YHD_WIRELUT::insert_wireluts", true); }

bool FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design(YHD_DESIGN* design)
{
    return op("FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design", design != nullptr);
}

bool FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design(YHD_DESIGN* design)
{
    return op("FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design", design != nullptr);
}

bool FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design(YHD_DESIGN* design)
{
    return op("FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design", design != nullptr);
}

bool FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design(YHD_DESIGN* design)
{
    return op("FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design", design != nullptr);
}

// Written out instead of using op, because its journal entry also carries the family.
bool FITCC_YHD_WIRELUT::constrain_wireluts(int family)
{
    const bool result = HOST::verdict("FITCC_YHD_WIRELUT::constrain_wireluts", true);
    HOST::journal("FITCC_YHD_WIRELUT::constrain_wireluts", family, result);
    return result;
}

void FITCC_YHD_WIRELUT::backannotate_wireluts() { HOST::journal("FITCC_YHD_WIRELUT::backannotate_wireluts"); }
