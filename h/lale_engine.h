#pragma once
// The stand-in's logic-element (half-ALM, ALE) rule: which atoms one ALE
// can hold together. An ALE is a LUT slot and two register slots (the
// query's slots 3a, 3a + 1, 3a + 2, LALE_KD_ARGS).
//
// The rule, per ALE:
//   - slot kinds: a LUT slot holds a combinational cell (or logic module),
//     a register slot a logic-element register (implementation 0 or 392);
//   - one atom per slot;
//   - shared inputs: the ALE's eight input pins carry every distinct
//     signal its LUT reads and every register data input that its own LUT
//     does not drive;
// A register's control signals (clock, enable, clears) reach it through
// its LAB's two control sets, so they are LBLK_LAB's rule, with the LAB's
// pins; the host's placer keeps both rules, so every placement it makes
// passes this check.
//
// Start here: LALE_ENGINE::create(family, device)->check(args).
#include <memory>
#include <string>
#include "dev_enums.h"
#include "host_api.h"
#include "lale_args_sys.h"

struct LALE_RESULT {
    bool legal = true;
    int failing_slot = -1;   // the first slot that breaks the rule, or -1
    std::string reason;      // why ("" when legal)
};

class HOST_API LALE_ENGINE {
public:
    static constexpr int ALE_INPUTS = 8;

    // The engine of a family (its base family code) and device; null for a
    // family without logic elements of this kind (the stand-in has them on
    // every family).
    static std::unique_ptr<LALE_ENGINE> create(int family, DEV_DEVICE_ENUM device);

    LALE_RESULT check(const LALE_ARGS& args) const;

private:
    LALE_ENGINE(int family, DEV_DEVICE_ENUM device) : m_family(family), m_device(device) {}
    int m_family;
    DEV_DEVICE_ENUM m_device;
};
