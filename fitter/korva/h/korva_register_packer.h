#pragma once
// Prefit register packing: the driver around the host's register packer,
// and the operation interface (with its clock-region legality listener)
// that the flow installs in the host at start-up and the host packer calls
// back while it packs.
#include <vector>
#include "fsac_register_packer.h"
#include "lchip_manager.h"

class FITCC_ENV;

class KORVA_REGISTER_PACKER {
public:
    static bool do_packing(FITCC_ENV* env);
    // The variant with aggressive RAM register packing; the host calls it.
    static bool do_packing_with_u2b2(FITCC_ENV* env);
    static bool do_user_register_packing(FITCC_ENV* env, FSAC_FF_REGISTER_PACKER_OP& packer);
    static bool do_opportunistic_register_packing(FITCC_ENV* env, FSAC_FF_REGISTER_PACKER_OP& packer);
    // Whether at least one register is locked to a location by the user.
    static bool check_for_user_locked_ffs(FITCC_ENV* env);
};

// What the host packer asks of this fitter. The interface owns the
// packers it creates: creating one of a kind deletes the one it held of
// that kind, and delete_register_packers and the destructor delete what
// is held.
class KORVA_REGISTER_PACKER_OP_INTERFACE : public FSAC_FF_REGISTER_PACKER_OP_INTERFACE {
public:
    KORVA_REGISTER_PACKER_OP_INTERFACE();
    ~KORVA_REGISTER_PACKER_OP_INTERFACE() override;

    FSAC_BELGOR_IO_REGISTER_PACKER_OP* create_io_register_packer(FITCC_ENV* env, FITCC_DESIGN* design) override;
    FSAC_FF_RAM_REGISTER_PACKER* create_ram_register_packer(FITCC_ENV* env) override;
    FSAC_DSP_REGISTER_PACKER* create_mac_register_packer(FITCC_ENV* env) override;
    void create_register_packer_legality_listeners(
        std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*>& listeners) override;
    void delete_register_packers() override;
    int get_delay_for_connection(const CDB_ATOM_OTERM* from, const CDB_ATOM_ITERM* to, bool* dedicated) const override;
    void get_packing_input_ports_for_register(std::vector<DB_INPUT_PORT_TYPE>* ports) override;

private:
    void delete_io_packer();
    void delete_ram_packer();
    void delete_dsp_packers();

    FSAC_BELGOR_IO_REGISTER_PACKER_OP* m_io_register_packer = nullptr;
    FSAC_FF_RAM_REGISTER_PACKER* m_ram_register_packer = nullptr;
    FSAC_DSP_REGISTER_PACKER* m_dsp_register_packer = nullptr;
    FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE* m_dsp_packer_interface = nullptr;
};

// The clock-region legality listener: a pair is feasible only when the
// register's clock fits the clock resources of the block's region; each
// accepted pair is recorded, so later pairs are judged against it.
class KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK : public FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER {
public:
    KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK();
    ~KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK() override;

    bool is_io_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair, FSAC_IO_RP_REGISTER_TYPE type,
                                FSAC_RP_EXPLANATION* explanation) const override;
    bool is_ram_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                 FSAC_RP_EXPLANATION* explanation) const override;
    bool is_dsp_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                 FSAC_RP_EXPLANATION* explanation) const override;

private:
    bool is_block_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair) const;
    bool is_io_packing_feasible_by_site(const FSAC_REGPACK_CANDIDATE_PAIR& pair, FSAC_RP_EXPLANATION* explanation) const;

    // On: the chip manager judges; off (the vintrel families): the clock
    // legality data does.
    bool m_use_chip_manager = false;
    mutable LCHIP_MANAGER m_chip_manager;
};
