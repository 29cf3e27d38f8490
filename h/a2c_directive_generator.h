#pragma once
// The host's atom-to-cluster directive generator: after routing it writes,
// for every placed atom, the directive that names the cluster (placement
// block) the atom sits in, so later stages keep the clustering.
//
// The directives are kept on the generator (get_directives). Journal:
// "A2C_DIRECTIVE_GENERATOR::create(FAMILY)" and
// "A2C_DIRECTIVE_GENERATOR::generate(DIRECTIVES, OK)"; generate fails by
// fault injection under its name.
#include <cstdint>
#include <vector>
#include "host_api.h"

class DBCM_BUNDLE;
class CDB_CHIP_DB_ENTRY;

class HOST_API A2C_DIRECTIVE_GENERATOR {
public:
    // One directive: an atom and the top-level placement block it is in.
    struct DIRECTIVE {
        uint32_t atom_id;
        uint32_t cluster_gid;
    };

    // A generator for a base family, an entry and the chip model; the
    // caller deletes it.
    static A2C_DIRECTIVE_GENERATOR* create(int base_family, CDB_CHIP_DB_ENTRY* entry, DBCM_BUNDLE* bundle);
    virtual ~A2C_DIRECTIVE_GENERATOR();
    A2C_DIRECTIVE_GENERATOR(const A2C_DIRECTIVE_GENERATOR&) = delete;
    A2C_DIRECTIVE_GENERATOR& operator=(const A2C_DIRECTIVE_GENERATOR&) = delete;

    // Generates the directives of every placed atom; false without a
    // netlist or a chip model.
    virtual bool generate();
    const std::vector<DIRECTIVE>& get_directives() const { return m_directives; }

protected:
    A2C_DIRECTIVE_GENERATOR(int base_family, CDB_CHIP_DB_ENTRY* entry, DBCM_BUNDLE* bundle)
        : m_family(base_family), m_entry(entry), m_bundle(bundle) {}

private:
    int m_family;
    CDB_CHIP_DB_ENTRY* m_entry;
    DBCM_BUNDLE* m_bundle;
    std::vector<DIRECTIVE> m_directives;
};
