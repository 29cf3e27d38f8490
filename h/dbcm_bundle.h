#pragma once
// The chip-model bundle: the chip model of the current device and how far
// the data built on it has come. Its chip table has one entry per die;
// an entry's level is DBCM_LEVEL_LOADED once the device is loaded and
// DBCM_LEVEL_U2B2 once the U2B2 port maps of the compile exist (the
// fitter environment's chip database entry holds a port-map database).
// get_port_map_db answers the routing port map of the fitter
// environment's chip database entry (h/u2b2_port_map.h) whenever there
// is one; the level keeps following the entry's own port-map database.
//
// Journal: "DBCM_BUNDLE_SINGLETON::get_bundle"; injecting that name makes
// the bundle unavailable (null), as on a host that has not loaded the
// chip model. "DBCM_BUNDLE::get_port_map_db(has_entry)" (injecting it
// answers null) and "DBCM_BUNDLE::has_reached_level(level, answer)" (a
// flippable answer).
#include <vector>
#include "host_api.h"

class CDB_ATOM_NETLIST;
class DEV_DEVICE;
class U2B2_PORT_MAP_DB;
class DBCM_CHIP;

enum DBCM_LEVEL : int { DBCM_LEVEL_NONE = 0, DBCM_LEVEL_LOADED = 32, DBCM_LEVEL_U2B2 = 64 };

struct DBCM_CHIP_TABLE_ENTRY {
    int die = 0;
    int level = DBCM_LEVEL_NONE;
};

class HOST_API DBCM_BUNDLE {
public:
    DBCM_BUNDLE() = default;
    // A bundle made around a chip model that a chip-model manager built
    // (h/dbcm_db_manager.h); the chip stays the manager's.
    explicit DBCM_BUNDLE(const DBCM_CHIP* chip) : m_made_chip(chip) {}
    // The chip model of the device's die (h/dbcm_chip.h): its hard blocks
    // as intent instances with physical ports. Null without a device.
    const DBCM_CHIP* get_chip() const;
    // The device the chip model is of.
    const DEV_DEVICE* get_device() const;
    // The port-map database of the environment's chip database entry
    // (null without an environment or entry).
    U2B2_PORT_MAP_DB* get_port_map_db() const;
    // The chip table, as it stands now.
    std::vector<DBCM_CHIP_TABLE_ENTRY> get_chip_table() const;
    // Whether some entry of the chip table has reached `level`.
    bool has_reached_level(int level) const;
    // The atom netlist the chip model reads: the netlist in use of the
    // fitter environment's chip database entry (null without one).
    CDB_ATOM_NETLIST* get_atom_netlist() const;
    // Points the chip model at a netlist, which becomes the entry's
    // netlist in use. The stand-in's netlist hierarchy is made of links:
    // pointed at the top partition's active netlist, the design also puts
    // every partition's active netlist into its box, so the chip model
    // sees the partitions as they are now. Journal:
    // "DBCM_BUNDLE::set_atom_netlist(netlist|null)".
    void set_atom_netlist(CDB_ATOM_NETLIST* netlist);

private:
    const DBCM_CHIP* m_made_chip = nullptr;
};

class HOST_API DBCM_BUNDLE_SINGLETON {
public:
    // The bundle of the current device; null when no device is loaded, and
    // null while "DBCM_BUNDLE_SINGLETON::get_bundle" is injected unless a
    // bundle was installed.
    static DBCM_BUNDLE* get_bundle();
    // Installs a bundle (the singleton takes it) for the rest of the
    // process; it answers get_bundle while a device is current. Journal:
    // "DBCM_BUNDLE_SINGLETON::create_instance".
    static void create_instance(DBCM_BUNDLE* bundle);
};
