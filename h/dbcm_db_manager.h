#pragma once
// The chip-model database: managers by name, each holding the chip models
// it made from loaded chip-model devices (h/u2b2_device_loader.h). A
// manager and its chips live until the process ends. The chip of a device
// is the chip model of the die of that device's part (h/dbcm_chip.h).
//
// Journal: "DBCM_DB_MANAGER::create_instance(name)",
// "DBCM_DB_MANAGER::get_or_create_instance(name, created)",
// "DBCM_DB_MANAGER::create_chip(part)",
// "DBCM_DB_MANAGER::read_or_create_chip(part, created)". Injecting
// "DBCM_DB_MANAGER::read_or_create_chip" makes the chip unavailable (null,
// journaled as "(part, unavailable)"), as for a part whose chip model
// cannot be read.
#include <memory>
#include <string>
#include <vector>
#include "dev_enums.h"
#include "host_api.h"

class DBCM_CHIP;
class DEV_DEVICE;

// A loaded chip-model device: the part it describes.
class HOST_API DBCM_DEVICE {
public:
    explicit DBCM_DEVICE(DEV_PART_ENUM part) : m_part(part) {}
    DEV_PART_ENUM get_part() const { return m_part; }
    // The part's device (null for a part the device manager does not know).
    const DEV_DEVICE* get_dev_device() const;

private:
    DEV_PART_ENUM m_part;
};

// What a manager keeps of one chip it made: the device it was made from
// and the chip model.
class HOST_API DBCM_CHIP_RECORD {
public:
    DBCM_CHIP_RECORD(const DBCM_DEVICE& device, std::unique_ptr<DBCM_CHIP> chip);
    ~DBCM_CHIP_RECORD();
    DBCM_CHIP_RECORD(const DBCM_CHIP_RECORD&) = delete;
    DBCM_CHIP_RECORD& operator=(const DBCM_CHIP_RECORD&) = delete;

    DEV_PART_ENUM get_part() const { return m_device.get_part(); }
    const DBCM_DEVICE* get_device() const { return &m_device; }
    const DBCM_CHIP* get_chip() const { return m_chip.get(); }

private:
    DBCM_DEVICE m_device;
    std::unique_ptr<DBCM_CHIP> m_chip;
};

class HOST_API DBCM_DB_MANAGER {
public:
    // A new manager under a name (a name already taken gets a manager of
    // its own all the same; get_or_create_instance finds the first).
    static DBCM_DB_MANAGER* create_instance(const std::string& name);
    static DBCM_DB_MANAGER* get_or_create_instance(const std::string& name);

    // The chip model of a device; null for a null device or a part that
    // does not exist.
    const DBCM_CHIP* create_chip(const DBCM_DEVICE* device);
    // The chip this manager made for a part, or a new one.
    const DBCM_CHIP* read_or_create_chip(DEV_PART_ENUM part);
    // The record of the chip this manager made for a part, or null.
    const DBCM_CHIP_RECORD* get_chip_record(DEV_PART_ENUM part) const;

    const std::string& get_name() const { return m_name; }
    std::size_t get_num_chips() const { return m_chips.size(); }

    ~DBCM_DB_MANAGER();

private:
    explicit DBCM_DB_MANAGER(const std::string& name);
    std::string m_name;
    std::vector<std::unique_ptr<DBCM_CHIP_RECORD>> m_chips;
};
