#pragma once
// The host's utility for the fitted design's device settings (ASD): it
// gathers settings between an opening and a closing operation. The
// stand-in gathers none beyond counting placed atoms; each operation
// records itself ("FITCC_ASD_UTILITY::<op>(...)").
#include <cstddef>
#include "host_api.h"

class HOST_API FITCC_ASD_UTILITY {
public:
    // The instance, made on first request while a fitter environment
    // lives (null without one).
    static FITCC_ASD_UTILITY* get_instance();
    static void destroy();
    static bool exists();

    void begin_post_fit_settings();
    void end_post_fit_settings();
    bool is_open() const { return m_open; }
    std::size_t get_placed_atom_count() const { return m_placed; }

private:
    bool m_open = false;
    std::size_t m_placed = 0;
};
