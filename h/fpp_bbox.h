#pragma once
// A box of the device grid as the host's placement code keeps it: lower
// left x, y and upper right x, y, corners included; -1 marks a coordinate
// as unset, and a new box is unset everywhere.
#include <cstdint>
#include <string>

struct FPP_BBOX {
    int32_t ll_x = -1, ll_y = -1, ur_x = -1, ur_y = -1;

    FPP_BBOX() = default;
    FPP_BBOX(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : ll_x(x0), ll_y(y0), ur_x(x1), ur_y(y1) {}

    bool is_set() const { return ll_x != -1 && ll_y != -1 && ur_x != -1 && ur_y != -1; }
    // Whether the box holds (x, y), borders included: never for a box with
    // an unset or inverted side, nor for a point with an unset coordinate.
    bool contains(int32_t x, int32_t y) const
    {
        return is_set() && ll_x <= ur_x && ll_y <= ur_y && x != -1 && y != -1 && ll_x <= x && x <= ur_x && ll_y <= y &&
               y <= ur_y;
    }
    // "(ll_x, ll_y) - (ur_x, ur_y)"
    std::string describe() const
    {
        return "(" + std::to_string(ll_x) + ", " + std::to_string(ll_y) + ") - (" + std::to_string(ur_x) + ", " +
               std::to_string(ur_y) + ")";
    }
};
