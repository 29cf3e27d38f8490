#pragma once
// Signal probing (nerith): which output terms of the fitted design may be
// tapped by the probe tools afterwards, and whether that information goes
// into the design database. FITCC_ENV::get_nerith gives the compile's
// object; the host installs one only when probing is set up
// (host/fitcc/fitcc_nerith_host.h).
#include <cstddef>
#include "host_api.h"

class HOST_API FITCC_NERITH {
public:
    explicit FITCC_NERITH(bool save_to_database) : m_save(save_to_database) {}

    // Marks as tappable every output term of the live netlist that drives
    // a fanout; journaled with the count.
    void update_oterm_hdb_instance_tappable_flags();
    bool is_save_to_database() const;
    // Keeps the tappable terms for the database; journaled with the count.
    void save_nerith_required_info();

    std::size_t get_tappable_count() const { return m_tappable; }
    std::size_t get_saved_count() const { return m_saved; }

private:
    bool m_save;
    std::size_t m_tappable = 0;
    std::size_t m_saved = 0;
};
