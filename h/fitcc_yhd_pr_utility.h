#pragma once
// Partial reconfiguration: the host's utility that keeps the fitted
// partitions' reconfiguration data. The stand-in's designs have no
// reconfigurable partitions, so its post-fit operations check there is a
// design and record themselves ("FITCC_YHD_PR_UTILITY::<op>(...)").
#include "host_api.h"

class HOST_API FITCC_YHD_PR_UTILITY {
public:
    // The host's instance: there is one while a fitter environment lives
    // (null otherwise).
    static FITCC_YHD_PR_UTILITY* get_existing_instance();

    // The post-fit operations, in the order the host runs them.
    void update_partition_boundaries_post_fit();
    void record_partition_routing_post_fit();
    void check_persona_compatibility_post_fit();
    void write_pr_region_info_post_fit();
    void finalize_post_fit();
};
