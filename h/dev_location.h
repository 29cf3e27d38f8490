#pragma once
// A location of the device grid. Its parts (die, element kind, x, y,
// sub-location, and for routing elements the n part and index of the
// name) are read and written by DEV_LOCATION_ENUM index.
#include <cstdint>
#include "dev_enums.h"
#include "module_tag.h"
#include "msg_internal_error.h"

class DEV_LOCATION {
public:
    DEV_LOCATION() = default;
    DEV_LOCATION(int x, int y, int subloc)
    {
        m_parts[DEV_LOCATION_X] = x;
        m_parts[DEV_LOCATION_Y] = y;
        m_parts[DEV_LOCATION_SUBLOC] = subloc;
    }

    int operator[](DEV_LOCATION_ENUM part) const { return m_parts[checked(part)]; }
    int& operator[](DEV_LOCATION_ENUM part) { return m_parts[checked(part)]; }

    int get_x() const { return m_parts[DEV_LOCATION_X]; }
    int get_y() const { return m_parts[DEV_LOCATION_Y]; }
    int get_subloc() const { return m_parts[DEV_LOCATION_SUBLOC]; }

    bool operator==(const DEV_LOCATION& o) const
    {
        for (int i = 0; i < DEV_LOCATION_PART_COUNT; ++i)
            if (m_parts[i] != o.m_parts[i]) return false;
        return true;
    }
    bool operator!=(const DEV_LOCATION& o) const { return !(*this == o); }

private:
    static int checked(DEV_LOCATION_ENUM part)
    {
        if (static_cast<int>(part) < 0 || static_cast<int>(part) >= DEV_LOCATION_PART_COUNT)
            INTERNAL_FAIL("part < DEV_LOCATION_PART_COUNT", FITTER_MODULE_TAG);
        return static_cast<int>(part);
    }
    int m_parts[DEV_LOCATION_PART_COUNT] = {};
};
