#pragma once
// Partial-reconfiguration programming-file ids: the host gives every
// reconfigurable partition the id its programming file will carry. The
// stand-in's designs have no reconfigurable partitions, so there is
// nothing to number: the operation checks that a design is loaded,
// journals "FITCC_PR_POF_UTILITY::process_prpof_id(partitions)" with the
// design's partition count and answers its verdict (failable by name).
#include "host_api.h"

class HOST_API FITCC_PR_POF_UTILITY {
public:
    static bool process_prpof_id();
};
