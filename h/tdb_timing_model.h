#pragma once
// A timing corner: which delays an analysis uses. Seven 32-bit fields;
// the first six name the corner and are what `!=` compares, the seventh
// is a flag (the corner is analysed for hold only).
//
// Fields: 0 the model kind (DAT_TIMING_MODEL_*: slow, fast, fastest slow,
// typical), 1 the device family, 2 the speed grade, 3 the voltage in mV
// (a negative value -k names the k-th VID voltage), 4 the device timing
// model it is read from (DEV_TIMING_MODEL_ENUM), 5 the temperature in
// degrees Celsius. Text form: "<grade>_slow_900mv_100c", "MIN_fast_900mv_0c".
#include <cstdint>
#include <string>
#include <vector>
#include "dev_enums.h"
#include "host_api.h"

enum DAT_TIMING_MODEL : int32_t {
    DAT_TIMING_MODEL_SLOW = 0,
    DAT_TIMING_MODEL_FAST = 1,
    DAT_TIMING_MODEL_FASTEST_SLOW = 2,
    DAT_TIMING_MODEL_TYPICAL = 3
};

class TDB_TIMING_MODEL {
public:
    enum FIELD { KIND = 0, FAMILY = 1, SPEED = 2, VOLTAGE = 3, DEVICE_MODEL = 4, TEMPERATURE = 5, FLAGS = 6 };
    static constexpr int NUM_FIELDS = 7;
    static constexpr int NUM_COMPARED_FIELDS = 6;

    TDB_TIMING_MODEL() = default;
    TDB_TIMING_MODEL(int32_t family, int32_t speed, int32_t kind, int32_t device_model)
    {
        m_fields[KIND] = kind;
        m_fields[FAMILY] = family;
        m_fields[SPEED] = speed;
        m_fields[DEVICE_MODEL] = device_model;
        m_fields[VOLTAGE] = 900;
        m_fields[TEMPERATURE] = kind == DAT_TIMING_MODEL_FAST ? 0 : 100;
    }

    int32_t get_field(int i) const { return (i >= 0 && i < NUM_FIELDS) ? m_fields[i] : 0; }
    void set_field(int i, int32_t v)
    {
        if (i >= 0 && i < NUM_FIELDS) m_fields[i] = v;
    }
    int32_t get_kind() const { return m_fields[KIND]; }
    int32_t get_family() const { return m_fields[FAMILY]; }
    int32_t get_speed_grade() const { return m_fields[SPEED]; }
    int32_t get_voltage_mv() const { return m_fields[VOLTAGE]; }
    int32_t get_temperature() const { return m_fields[TEMPERATURE]; }
    bool is_hold_only_corner() const { return (m_fields[FLAGS] & 1) != 0; }
    void set_hold_only_corner(bool on) { m_fields[FLAGS] = on ? (m_fields[FLAGS] | 1) : (m_fields[FLAGS] & ~1); }
    bool is_fast() const { return m_fields[KIND] == DAT_TIMING_MODEL_FAST; }
    // The device timing model the corner's delays come from.
    DEV_TIMING_MODEL_ENUM get_corner() const { return static_cast<DEV_TIMING_MODEL_ENUM>(m_fields[DEVICE_MODEL]); }

    bool operator!=(const TDB_TIMING_MODEL& o) const
    {
        for (int i = 0; i < NUM_COMPARED_FIELDS; ++i)
            if (m_fields[i] != o.m_fields[i]) return true;
        return false;
    }
    bool operator==(const TDB_TIMING_MODEL& o) const { return !(*this != o); }

    // "2_slow_900mv_100c"; fast models print "MIN" for the grade; a VID
    // voltage prints "vid<k>" ("vid3a" for the third). An unknown kind
    // prints "kind<k>".
    HOST_API std::string get_debug_string() const;

    // The default model of the current device: kind 0 the slow corner at
    // 100c, kind 1 the fast corner at 0c. Without a current device the
    // model names family 0 and grade 0. The compiler facade is not read.
    HOST_API static TDB_TIMING_MODEL create_default_timing_model(const void* cmp, int kind);
    // Every model the current device's part offers: slow and fast at the
    // nominal voltage, each at its two temperatures, slow models first.
    HOST_API static std::vector<TDB_TIMING_MODEL> get_list_of_timing_models();

private:
    int32_t m_fields[NUM_FIELDS] = {0, 0, 0, 0, 0, 0, 0};
};
