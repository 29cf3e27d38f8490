#pragma once
// The chip-model database manager: one chip record per part, read (made,
// in the stand-in) on first request and kept for the process. A record's
// chip-model device is the part's device with the chip model of its die
// (h/dbcm_chip.h), the same model the chip-model bundle serves for the
// current device.
//
// Journal: "DBCM_DB_MANAGER::get_or_create_instance" and
// "DBCM_DB_MANAGER::read_or_create_chip(PART, OK)"; injecting the latter's
// name makes the record unavailable (null), as for a part whose chip model
// cannot be read.
#include <map>
#include <memory>
#include "dev_enums.h"
#include "host_api.h"

class DBCM_CHIP;
class DEV_DEVICE;

class HOST_API DBCM_DEVICE {
public:
    explicit DBCM_DEVICE(DEV_PART_ENUM part);
    ~DBCM_DEVICE();
    DBCM_DEVICE(const DBCM_DEVICE&) = delete;
    DBCM_DEVICE& operator=(const DBCM_DEVICE&) = delete;

    DEV_PART_ENUM get_part() const { return m_part; }
    // The part's device (null for a part the device manager does not know).
    const DEV_DEVICE* get_dev_device() const;
    // The chip model of the device's die, made on first request (null
    // without a device).
    const DBCM_CHIP* get_chip() const;

private:
    DEV_PART_ENUM m_part;
    mutable std::unique_ptr<DBCM_CHIP> m_chip;
};

// The chip record of one part.
class HOST_API DBCM_CHIP_RECORD {
public:
    explicit DBCM_CHIP_RECORD(DEV_PART_ENUM part) : m_device(part) {}
    DEV_PART_ENUM get_part() const { return m_device.get_part(); }
    const DBCM_DEVICE* get_device() const { return &m_device; }

private:
    DBCM_DEVICE m_device;
};

class HOST_API DBCM_DB_MANAGER {
public:
    static DBCM_DB_MANAGER* get_or_create_instance();
    // The record of a part: the one read before, or a new one. Null for a
    // part without a device.
    const DBCM_CHIP_RECORD* read_or_create_chip(DEV_PART_ENUM part);

private:
    std::map<int, std::unique_ptr<DBCM_CHIP_RECORD>> m_records;
};
