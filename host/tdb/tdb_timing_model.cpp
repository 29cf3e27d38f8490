// Timing models: their text form, the defaults of the current device and
// the list a part offers.
#include <string>
#include <vector>
#include "dev_device.h"
#include "gen/host_journal.h"
#include "tdb_timing_model.h"

std::string TDB_TIMING_MODEL::get_debug_string() const
{
    std::string kind;
    switch (m_fields[KIND]) {
        case DAT_TIMING_MODEL_SLOW: kind = "slow"; break;
        case DAT_TIMING_MODEL_FAST: kind = "fast"; break;
        case DAT_TIMING_MODEL_FASTEST_SLOW: kind = "fastest_slow"; break;
        case DAT_TIMING_MODEL_TYPICAL: kind = "typical"; break;
        default: kind = "kind" + std::to_string(m_fields[KIND]); break;
    }
    const std::string grade = m_fields[KIND] == DAT_TIMING_MODEL_FAST ? "MIN" : std::to_string(m_fields[SPEED]);
    const int32_t v = m_fields[VOLTAGE];
    std::string voltage;
    if (v < 0) voltage = "vid" + std::to_string(-v) + (v == -3 ? "a" : "");
    else voltage = std::to_string(v) + "mv";
    return grade + "_" + kind + "_" + voltage + "_" + std::to_string(m_fields[TEMPERATURE]) + "c";
}

namespace {

void current_family_and_speed(int32_t& family, int32_t& speed)
{
    family = 0;
    speed = 0;
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    if (!dev || !dev->get_basic_info()) return;
    family = dev->get_basic_info()->get_family_enum();
    speed = DEV_PART_MANAGER::get_speed_of(dev->get_basic_info()->get_part_enum());
}

} // namespace

TDB_TIMING_MODEL TDB_TIMING_MODEL::create_default_timing_model(const void* cmp, int kind)
{
    (void)cmp;
    HOST::journal("TDB_TIMING_MODEL::create_default_timing_model", kind);
    int32_t family = 0, speed = 0;
    current_family_and_speed(family, speed);
    const bool fast = kind == DAT_TIMING_MODEL_FAST;
    return TDB_TIMING_MODEL(family, speed, kind, fast ? DEV_TIMING_MODEL_FAST : DEV_TIMING_MODEL_SLOW);
}

std::vector<TDB_TIMING_MODEL> TDB_TIMING_MODEL::get_list_of_timing_models()
{
    HOST::journal("TDB_TIMING_MODEL::get_list_of_timing_models");
    int32_t family = 0, speed = 0;
    current_family_and_speed(family, speed);
    std::vector<TDB_TIMING_MODEL> out;
    for (int kind : {int(DAT_TIMING_MODEL_SLOW), int(DAT_TIMING_MODEL_FAST)}) {
        for (int temperature : {100, 0}) {
            TDB_TIMING_MODEL m(family, speed, kind, kind == DAT_TIMING_MODEL_FAST ? DEV_TIMING_MODEL_FAST : DEV_TIMING_MODEL_SLOW);
            m.set_field(TEMPERATURE, temperature);
            out.push_back(m);
        }
    }
    return out;
}
