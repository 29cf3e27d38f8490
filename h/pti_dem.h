#pragma once
// The host's delay-estimation model (DEM): predicts interconnect delays of
// unrouted connections for the placer. The stand-in's model is its
// pre-routing distance model (tdb_estimate_interconnect_delay in
// tdb_delay_model.h) on the current device at the slow corner; it keeps
// no cache to release, so shutdown only records the call
// ("PTI_DEM::shutdown()").
//
// Using the instance: ask is_out_of_date and refresh when it says so,
// name the terminals to be estimated (set_connection_list), then ask
// get_ic_delay for each (with its debug flag an estimate is journaled as
// "PTI_DEM::get_ic_delay(<distance>, <max rise ps>)"). Journal: "PTI_DEM::get_instance(<kind>)",
// "PTI_DEM::set_mode(<mode>, <flag>)", "PTI_DEM::refresh()" and
// "PTI_DEM::set_connection_list(<count>, <flag>)"; estimates are plain
// reads. get_ic_delay fails by fault injection under its name.
#include <cstdint>
#include <vector>
#include "cdb_atom_types.h"
#include "dev_enums.h"
#include "host_api.h"

class CDB_ATOM_ITERM;
class CMP_FACADE;
class DEV_DEVICE;

class HOST_API PTI_DEM {
public:
    // What a caller tells the model about one connection (the input term
    // and the index of the query). Each answer writes its out-parameters
    // and returns true; the base answers know nothing: they write nothing
    // and return false, so the model uses its own estimate.
    class CONNECTION_CALLBACKS {
    public:
        virtual ~CONNECTION_CALLBACKS() = default;
        // The grid locations of the connection's source and destination pins.
        virtual bool get_pin_locations(short* /*sx*/, short* /*sy*/, short* /*dx*/, short* /*dy*/,
                                       CDB_ATOM_ITERM* /*iterm*/, int /*index*/)
        {
            return false;
        }
        // The same for the two atoms, each with its sub-location.
        virtual bool get_atom_locations(short* /*sx*/, short* /*sy*/, short* /*sz*/, short* /*dx*/, short* /*dy*/,
                                        short* /*dz*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/)
        {
            return false;
        }
        virtual bool get_num_pipe_registers(int* /*count*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        // Whether the connection uses dedicated routing.
        virtual bool get_dedicated(bool* /*dedicated*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_trz_info(int* /*info*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_assume_same_cluster(bool* /*same*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_phys_impls(DEV_PHYS_IMPL_ENUM* /*source*/, DEV_PHYS_IMPL_ENUM* /*sink*/, CDB_ATOM_ITERM* /*iterm*/,
                                    int /*index*/)
        {
            return false;
        }
        virtual bool get_criticality(float* /*criticality*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        virtual bool get_crf_derate(float* /*derate*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
        // The destination's port type (the enumeration's maximum: no port in particular).
        virtual bool get_iport(DB_INPUT_PORT_TYPE* /*port*/, CDB_ATOM_ITERM* /*iterm*/, int /*index*/) { return false; }
    };

    // An estimate in seconds: the minimum pair, then the maximum pair.
    struct IC_DELAY {
        float min_rise = 0, min_fall = 0, max_rise = 0, max_fall = 0;
    };

    // Mode values of set_mode.
    static constexpr int MODE_P2P_ON = -2;
    static constexpr int MODE_P2P_OFF = -3;

    // The process's model (kind 0, the only kind); built at first use.
    static PTI_DEM* get_instance(CMP_FACADE* cmp, int kind);

    // Switches a mode; `previous` (may be null) receives whether the mode
    // was on. The stand-in knows the point-to-point mode (MODE_P2P_ON /
    // MODE_P2P_OFF) and records it: its distance model gives the same
    // estimates in both. False for another mode value.
    bool set_mode(int* previous, int mode, bool flag);
    bool is_p2p() const { return m_p2p; }
    // True when the current device is not the one the model was refreshed
    // for (or it never was).
    bool is_out_of_date() const;
    void refresh();
    // The terminals the next estimates are for.
    void set_connection_list(const std::vector<CDB_ATOM_ITERM*>& iterms, bool flag);
    // The estimate for the connection from the source box (sx1, sy1) ..
    // (sx2, sy2) at sub-location sz to the terminal in the destination box;
    // the distance is the Manhattan gap between the boxes. False (nothing
    // written) for a terminal not in the connection list, a model out of
    // date, or a box off the device grid.
    bool get_ic_delay(IC_DELAY& delay, CDB_ATOM_ITERM* iterm, int source_kind, int sx1, int sy1, int sx2, int sy2,
                      int sz, int dx1, int dy1, int dx2, int dy2, int dz, int dest_kind, bool debug) const;

    // The estimate for a connection the callbacks locate (their pin
    // locations; `index` is handed to them): the distance model on the
    // current device's grid. False, nothing written, when the callbacks
    // cannot locate it or a location is off the grid. With the connection
    // dedicated the distance counts as 0. Estimates are plain reads; the
    // query fails by fault injection under "PTI_DEM::get_ic_delay".
    bool get_ic_delay(IC_DELAY& delay, CDB_ATOM_ITERM* iterm, CONNECTION_CALLBACKS* callbacks, int index) const;

    // Releases the model and its caches; harmless when none is loaded.
    static void shutdown();

private:
    PTI_DEM() = default;
    bool m_p2p = false;
    const DEV_DEVICE* m_device = nullptr;
    int m_nx = 0, m_ny = 0;
    std::vector<CDB_ATOM_ITERM*> m_connections;
};
