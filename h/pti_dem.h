#pragma once
// The host's delay-estimation model (DEM): predicts interconnect delays of
// unrouted connections for the placer. The stand-in estimates delays from
// distance inside its timing build and keeps no model to release, so
// shutdown only records the call ("PTI_DEM::shutdown()").
#include "dev_enums.h"
#include "host_api.h"

class CDB_ATOM_ITERM;

class HOST_API PTI_DEM {
public:
    // What a caller tells the model about one connection (the input term
    // and the index of the query). Each answer writes its out-parameters
    // and returns true; the base answers know nothing: they write nothing
    // and return false, so the model uses its own estimate.
    class CONNECTION_CALLBACKS {
    public:
        virtual ~CONNECTION_CALLBACKS() = default;
        virtual bool get_num_pipe_registers(int* /*count*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_trz_info(int* /*info*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_assume_same_cluster(bool* /*same*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_phys_impls(DEV_PHYS_IMPL_ENUM* /*source*/, DEV_PHYS_IMPL_ENUM* /*sink*/, CDB_ATOM_ITERM* /*iterm*/,
                                    int /*index*/)
        {
            return false;
        }
        virtual bool get_criticality(float* /*criticality*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_crf_derate(float* /*derate*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
    };

    // Releases the model and its caches; harmless when none is loaded.
    static void shutdown();
};
