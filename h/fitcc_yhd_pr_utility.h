#pragma once
// Partial reconfiguration: the host's utility that keeps the fitted
// partitions' reconfiguration data. The stand-in's designs have no
// reconfigurable partitions, so its post-fit operations check there is a
// design and record themselves ("FITCC_YHD_PR_UTILITY::<op>(...)").
#include "host_api.h"

class HOST_API FITCC_YHD_PR_UTILITY {
public:
    // The host's instance: there is one while a fitter environment lives
    // (null otherwise); the first request makes it.
    static FITCC_YHD_PR_UTILITY* get_existing_instance();
    // Destroys the instance (its partition data goes with it); the next
    // request makes a new one.
    static void destroy_instance();
    // Makes a new instance from the partitions as they are now, replacing
    // any old one; null without a fitter environment.
    static FITCC_YHD_PR_UTILITY* get_new_instance();
    // How many instances were made in this process (1 for the first).
    static int get_generation();

    // The post-fit operations, in the order the host runs them.
    void update_partition_boundaries_post_fit();
    void record_partition_routing_post_fit();
    void check_persona_compatibility_post_fit();
    void write_pr_region_info_post_fit();
    void finalize_post_fit();

    int get_number() const { return m_number; }

private:
    explicit FITCC_YHD_PR_UTILITY(int number) : m_number(number) {}
    int m_number;
};
