#pragma once
// The settings this program knows: every name the sources read (a table
// generated at build time by scripts/gen_settings_list.py) and the host's
// own settings with their ranges (cfg_known_settings.cpp).
#include <cstddef>

namespace HOST {

enum CFG_KIND_BITS : unsigned {
    CFG_KIND_ON_OFF = 1u,
    CFG_KIND_INT = 2u,
    CFG_KIND_DOUBLE = 4u,
    CFG_KIND_TEXT = 8u,
};

struct CFG_READ_SETTING {
    const char* name;
    unsigned kinds; // CFG_KIND_BITS of every read
};

extern const CFG_READ_SETTING k_cfg_read_settings[];
extern const std::size_t k_cfg_read_settings_count;

} // namespace HOST
