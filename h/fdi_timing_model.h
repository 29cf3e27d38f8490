#pragma once
// Loading of the device timing models. The stand-in's delay tables are
// always at hand, so a load completes at once; the calls are recorded and
// can be made to fail by name.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "dev_enums.h"
#include "fdi_delay.h"
#include "host_api.h"

// A cell delay of the device timing model: the four transitions of an arc
// in seconds (input rise to output rise, rise to fall, fall to rise, fall
// to fall); 1e30 where the model has no such delay.
struct FDI_CELL_DELAY {
    static constexpr float UNKNOWN = 1e30f;
    float rise_rise = UNKNOWN, rise_fall = UNKNOWN, fall_rise = UNKNOWN, fall_fall = UNKNOWN;

    bool operator==(const FDI_CELL_DELAY& o) const
    {
        return rise_rise == o.rise_rise && rise_fall == o.rise_fall && fall_rise == o.fall_rise && fall_fall == o.fall_fall;
    }
    // "(RR,RF,FR,FF)" in picoseconds, the stream's default format;
    // "unknown" for a transition the model has no delay for.
    std::string to_string() const
    {
        std::ostringstream out;
        const float v[4] = {rise_rise, rise_fall, fall_rise, fall_fall};
        out << "(";
        for (int i = 0; i < 4; ++i) {
            out << (i ? "," : "");
            if (v[i] == UNKNOWN) out << "unknown";
            else out << static_cast<double>(v[i] * 1.0e12f);
        }
        out << ")";
        return out.str();
    }
};

// Cell-delay kinds of the LUT inputs to the LUT output: the 6-input LUT's
// inputs A to D, then the 5-input (fractured) LUT's A to D; E and F of the
// 6-input LUT and E of the 5-input one have kinds of their own.
enum FDI_CELL_DELAY_KIND : int {
    FDI_CELL_DELAY_6LUT_E = 4,
    FDI_CELL_DELAY_6LUT_F = 5,
    FDI_CELL_DELAY_6LUT_A = 13,
    FDI_CELL_DELAY_6LUT_B = 14,
    FDI_CELL_DELAY_6LUT_C = 15,
    FDI_CELL_DELAY_6LUT_D = 16,
    FDI_CELL_DELAY_5LUT_A = 17,
    FDI_CELL_DELAY_5LUT_B = 18,
    FDI_CELL_DELAY_5LUT_C = 19,
    FDI_CELL_DELAY_5LUT_D = 20,
    FDI_CELL_DELAY_5LUT_E = 132
};
// The logic blocks a cell delay is asked for.
enum FDI_LAB_KIND : int { FDI_LAB_KIND_ALL = 0, FDI_LAB_KIND_LAB = 1, FDI_LAB_KIND_MLAB = 2 };

class HOST_API FDI_TIMING_MODEL {
public:
    virtual ~FDI_TIMING_MODEL() = default;
    // The delay of a cell-delay kind in a kind of logic block; the base
    // model knows none (every transition unknown).
    virtual FDI_CELL_DELAY get_cell_delay(int /*kind*/, int /*lab_kind*/) const { return FDI_CELL_DELAY(); }
    // The delays of a routing element's switches, one record per switch, as
    // a model of a device answers them; the base model knows none and leaves
    // the list as it is.
    virtual void get_switch_delays(uint32_t /*gid*/, std::vector<FDI_DELAY>& /*delays*/) const {}

    // Starts loading a model in the background; true when the load is
    // under way (or done).
    // The model of a device for a timing-model set (0 slow, 1 fast) and a
    // device timing model, loaded at once and shared: the same request
    // gives the same model for the life of the process. `loaded` says
    // whether this call loaded it, `cached` whether it was at hand already;
    // the three flags are the host's and are recorded. Null for a device
    // that does not exist, or by fault injection under
    // "FDI_TIMING_MODEL::get_timing_model".
    static std::shared_ptr<FDI_TIMING_MODEL> get_timing_model(DEV_DEVICE_ENUM device, int model_set, DEV_TIMING_MODEL_ENUM model,
                                                              bool* loaded, bool* cached, bool a, bool b, bool c);
    static bool get_timing_model_async(DEV_DEVICE_ENUM device, int model_set, DEV_TIMING_MODEL_ENUM model, bool a, bool b);
    static void preload_persistant_default_timing_model();
    static void fdi_allow_timing_model_unload(int a, uint32_t mask, int b, bool c, bool d);
    // How many background loads were started (tests).
    static int get_num_async_loads();
};
