#pragma once
// The chip-model database: managers by name, each holding the chip models
// it made from loaded chip-model devices (h/u2b2_device_loader.h). A
// manager and its chips live until the process ends. The chip of a device
// is the chip model of the die of that device's part (h/dbcm_chip.h).
//
// Journal: "DBCM_DB_MANAGER::create_instance(name)",
// "DBCM_DB_MANAGER::get_or_create_instance(name, created)",
// "DBCM_DB_MANAGER::create_chip(part)",
// "DBCM_DB_MANAGER::read_or_create_chip(part, created)".
#include <memory>
#include <string>
#include <vector>
#include "dev_enums.h"
#include "host_api.h"

class DBCM_CHIP;

// A loaded chip-model device: the part it describes.
class HOST_API DBCM_DEVICE {
public:
    explicit DBCM_DEVICE(DEV_PART_ENUM part) : m_part(part) {}
    DEV_PART_ENUM get_part() const { return m_part; }

private:
    DEV_PART_ENUM m_part;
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

    const std::string& get_name() const { return m_name; }
    std::size_t get_num_chips() const { return m_chips.size(); }

    ~DBCM_DB_MANAGER();

private:
    explicit DBCM_DB_MANAGER(const std::string& name);
    struct CHIP;
    std::string m_name;
    std::vector<std::unique_ptr<CHIP>> m_chips;
};
