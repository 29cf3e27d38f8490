#pragma once
// The host's description of the programmable delay chains of IO pins and
// PLLs, per family: which chains a user and the automatic optimisation may
// set, their defaults, and which chains a pin uses. The delay-chain utility
// of h/fsac_utilities.h reads and writes the settings themselves.
//
// A chain is named by its atom-parameter code (CGA_UINT_DATA_ENUM). An IO
// chain's setting is a uint parameter of the pin's pad atom; the PLL chains
// 414 to 418 are kept as time parameters of the PLL atom.
//
// Start here: CUT_DELAY_CHAIN_UTIL::create_util for the chain lists and
// defaults, CUT_ATOM_IO::create_util for the per-pin questions.
#include <cstdint>
#include <vector>
#include "acf.h"
#include "cdb_atom_types.h"
#include "dev_enums.h"
#include "host_api.h"

class CDB_ATOM_NODE;
class DEV_PAD;
class MEM_SEGMENT;

class HOST_API CUT_DELAY_CHAIN_UTIL {
public:
    // The description of a family's chains; the caller owns it. A family
    // without IO chains gets a description with empty lists.
    static CUT_DELAY_CHAIN_UTIL* create_util(MEM_SEGMENT* segment, DEV_FAMILY_ENUM family);
    virtual ~CUT_DELAY_CHAIN_UTIL();
    CUT_DELAY_CHAIN_UTIL(const CUT_DELAY_CHAIN_UTIL&) = delete;
    CUT_DELAY_CHAIN_UTIL& operator=(const CUT_DELAY_CHAIN_UTIL&) = delete;

    DEV_FAMILY_ENUM get_family() const { return m_family; }
    // The chains a user may assign, and the chains the automatic
    // optimisation may set, in the description's order; each list holds
    // every chain the family's IO cells have, whether or not a device of
    // the family enables it (its device boolean says).
    const CGA_UINT_DATA_ENUM* get_user_delay_chain_list() const { return m_user.data(); }
    int get_num_user_delay_chains() const { return static_cast<int>(m_user.size()); }
    const CGA_UINT_DATA_ENUM* get_auto_delay_chain_list() const { return m_auto.data(); }
    int get_num_auto_delay_chains() const { return static_cast<int>(m_auto.size()); }

    // The setting a chain starts at on a pin: the pad of an exactly locked
    // location (null for none) decides the side, else `horizontal` does.
    // Pad-to-core chains start one step in on the left and right edges;
    // every other chain starts at 0.
    uint32_t get_default_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, const DEV_PAD* pad,
                                 bool horizontal) const;

    // Memory-interface strobe pins. The stand-in's IO cells have no DQS
    // mode, so no pin is one.
    static bool is_dqs(const CDB_ATOM_NODE* atom);
    static bool is_dqsn(const CDB_ATOM_NODE* atom);

    // Coarse and fine chains that set one delay together: the fine partner
    // of a coarse chain and the coarse partner of a fine one;
    // NO_PARTNER_CHAIN when the chain has none.
    static constexpr CGA_UINT_DATA_ENUM NO_PARTNER_CHAIN = 0xFFFFFFFFu;
    static bool has_fine_delay_chain(CGA_UINT_DATA_ENUM coarse) { return get_fine_delay_chain(coarse) != NO_PARTNER_CHAIN; }
    static bool is_fine_delay_chain(CGA_UINT_DATA_ENUM chain) { return get_coarse_delay_chain(chain) != NO_PARTNER_CHAIN; }
    static CGA_UINT_DATA_ENUM get_fine_delay_chain(CGA_UINT_DATA_ENUM coarse);
    static CGA_UINT_DATA_ENUM get_coarse_delay_chain(CGA_UINT_DATA_ENUM fine);

private:
    explicit CUT_DELAY_CHAIN_UTIL(DEV_FAMILY_ENUM family);
    DEV_FAMILY_ENUM m_family;
    std::vector<CGA_UINT_DATA_ENUM> m_user;
    std::vector<CGA_UINT_DATA_ENUM> m_auto;
};

// The IO-atom utility of a base family: the chains of a pin.
class HOST_API CUT_ATOM_IO {
public:
    // Whether the base family has IO atoms with delay chains.
    static bool is_available(DEV_FAMILY_ENUM base_family);
    // The utility of a base family (null when it is not available); the
    // caller owns it. The flag is the host's and changes nothing here.
    static CUT_ATOM_IO* create_util(MEM_SEGMENT* segment, DEV_FAMILY_ENUM base_family, bool flag);
    virtual ~CUT_ATOM_IO();
    CUT_ATOM_IO(const CUT_ATOM_IO&) = delete;
    CUT_ATOM_IO& operator=(const CUT_ATOM_IO&) = delete;

    // Whether the pin uses the chain: input chains on input and
    // bidirectional pins, output and output-enable chains on output and
    // bidirectional pins. False for an atom that is no pin, for a chain the
    // base family's IO cells do not have, and for the PLL chains.
    bool is_delay_chain_used(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;

    // The device boolean that says a device has the chain (-1 for none,
    // which no device has valid).
    static int get_delay_chain_dev_bool_enum(CGA_UINT_DATA_ENUM chain);
    // The boolean atom parameter that says the chain's setting on a pin is
    // the user's (0 for a chain the stand-in does not know).
    static CGA_BOOL_DATA_ENUM get_delay_chain_cga_bool_enum(CGA_UINT_DATA_ENUM chain);
    // The pin assignment that sets the chain (ACF_VARIABLE_NONE for none).
    static ACF_VARIABLE_TYPE_ENUM get_delay_chain_acf_variable(CGA_UINT_DATA_ENUM chain);
    // How many pad-to-core chains a pin of the family can put in series.
    static int get_max_pad_to_core_delay_chains(DEV_FAMILY_ENUM family);

    // The other pin of a differential or strobe pair. The stand-in's IO
    // cells have no pairs: always null.
    const CDB_ATOM_NODE* get_partner_atom(const CDB_ATOM_NODE* atom) const;
    // Whether a PLL compensates the pin's clock path (source-synchronous or
    // zero-delay-buffer mode). The stand-in's PLLs compensate no pin.
    bool is_pll_compensated(const CDB_ATOM_NODE* atom) const;

private:
    explicit CUT_ATOM_IO(DEV_FAMILY_ENUM base_family) : m_base_family(base_family) {}
    DEV_FAMILY_ENUM m_base_family;
};
