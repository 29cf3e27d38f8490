#pragma once
// Wire LUTs: buffer LUTs the host inserts at partition boundaries so that a
// partition's ports have a cell to constrain. The stand-in's designs have
// no reconfigurable partitions, so there is nothing to insert: each
// operation checks what it is given, journals one line
// "FITCC_YHD_WIRELUT::<op>(...)" and succeeds; each can be failed by name.
#include "host_api.h"

class YHD_DESIGN;

class HOST_API FITCC_YHD_WIRELUT {
public:
    static bool insert_wireluts();
    static bool insert_wirelut_to_complete_dangling_output_ports_in_design(YHD_DESIGN* design);
    static bool insert_wirelut_to_complete_dangling_input_ports_in_design(YHD_DESIGN* design);
    static bool insert_wirelut_for_tepi_lutram_parent_partition_in_design(YHD_DESIGN* design);
    static bool insert_wirelut_for_tepi_lutram_child_partition_in_design(YHD_DESIGN* design);
    // Constrains the inserted wire LUTs for the family.
    static bool constrain_wireluts(int family);
    // Copies the fitted locations back onto the wire LUTs.
    static void backannotate_wireluts();
};
