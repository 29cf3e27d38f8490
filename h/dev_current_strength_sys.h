#pragma once
// Current strength of an IO buffer (atom parameter CGA_ENUM_CURRENT_STRENGTH),
// read into a YTL_ENUM_TYPE holder whose value starts at 0, the default.
// The named strengths and their texts come with the IO-setting edits.
#include <cstdint>
#include "ytl_enum_sys.h"

enum DEV_CURRENT_STRENGTH_ENUM : int32_t {
    DEV_CURRENT_STRENGTH_DEFAULT = 0,
};

using DEV_CURRENT_STRENGTH_HOLDER = YTL_ENUM_TYPE<DEV_CURRENT_STRENGTH_ENUM>;
