#pragma once
// The host's PLL delay-chain operation: it sets the programmable delay
// chains of the design's PLLs for clock compensation. It is a virtual
// base; a library derives the per-family part (which delay models exist,
// which model a PLL atom uses, how the LVDS counters map to output ports,
// and one family override).
//
// work() drives the derived class through its operations in slot order:
// construct_delay_models once, fill_in_lvds_port_type_and_index_for_c_counter
// for counters 0, 1, ... until it answers false, then for every PLL atom of
// the netlist get_delay_model_index, and for an atom with a model
// get_required_outclk_oterms and corner_case_override_done. Each of these
// calls journals "FITCC_PLL_DELAY_CHAINS_OP::<operation>" as it is made.
// The stand-in's PLL atoms carry no delay-chain settings, so nothing is set
// when the override declines. work() journals
// "FITCC_PLL_DELAY_CHAINS_OP::work(<mode>)" and fails by fault injection
// under that name.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "big_time.h"
#include "cdb_atom_types.h"
#include "host_api.h"
#include "ytl_enum_sys.h"

class FITCC_ENV;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;

// How a PLL compensates its clock; the host's codes. The stand-in's PLL
// atoms do not carry a mode, so they are all direct.
enum CDB_PLL_COMPENSATION_MODE_ENUM : int32_t {
    CDB_PLL_COMPENSATION_MODE_DIRECT = 0,
};

// The delay chains of one kind of PLL.
class HOST_API FITCC_PLL_CONFIGURABLE_DELAY_MODEL {
public:
    FITCC_PLL_CONFIGURABLE_DELAY_MODEL() = default;
    explicit FITCC_PLL_CONFIGURABLE_DELAY_MODEL(std::string name) : m_name(std::move(name)) {}
    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    // Sets the atom's delay chains so that the model's chains give the
    // target delay. Journaled; the stand-in's atoms have no chains to set.
    void set_delay_chains_to_engineering_value(CDB_ATOM_NODE* atom, const BIG_TIME& target) const;

private:
    std::string m_name;
};

class HOST_API FITCC_PLL_DELAY_CHAINS_OP {
public:
    enum PLL_OPTIMIZATION_MODE : int { PLL_OPTIMIZATION_MODE_DEFAULT = 0 };
    // One mapped LVDS counter: its output port kind and index.
    struct LVDS_COUNTER_PORT {
        unsigned long counter;
        DB_OUTPUT_PORT_TYPE port_type;
        unsigned short port_index;
    };

    explicit FITCC_PLL_DELAY_CHAINS_OP(FITCC_ENV* env) : m_env(env) {}
    virtual ~FITCC_PLL_DELAY_CHAINS_OP();
    FITCC_PLL_DELAY_CHAINS_OP(const FITCC_PLL_DELAY_CHAINS_OP&) = delete;
    FITCC_PLL_DELAY_CHAINS_OP& operator=(const FITCC_PLL_DELAY_CHAINS_OP&) = delete;

    virtual void construct_delay_models() = 0;
    virtual bool fill_in_lvds_port_type_and_index_for_c_counter(unsigned long counter, DB_OUTPUT_PORT_TYPE* port_type,
                                                                unsigned short* port_index) const = 0;
    // 0 or more names a model of get_delay_models(); any index past the
    // list means the atom has no model.
    virtual int get_delay_model_index(const CDB_ATOM_NODE* atom) const = 0;
    // The PLL's output clocks that must be compensated: its output terms
    // that have fanout, in slot order.
    virtual std::vector<CDB_ATOM_OTERM*> get_required_outclk_oterms(CDB_ATOM_NODE* atom) const;
    // True when the derived class has set the PLL's chains itself.
    virtual bool corner_case_override_done(CDB_ATOM_NODE* atom, YTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> mode,
                                           const FITCC_PLL_CONFIGURABLE_DELAY_MODEL& model) const = 0;

    // Runs the optimisation; true on success.
    bool work(PLL_OPTIMIZATION_MODE mode);

    FITCC_ENV* get_env() const { return m_env; }
    const std::vector<FITCC_PLL_CONFIGURABLE_DELAY_MODEL>& get_delay_models() const { return m_delay_models; }
    const std::vector<LVDS_COUNTER_PORT>& get_lvds_counter_ports() const { return m_lvds_ports; }
    // PLL atoms that the last work() found a model for, and how many of
    // them the derived override handled.
    int get_num_plls_with_model() const { return m_plls_with_model; }
    int get_num_plls_overridden() const { return m_plls_overridden; }

protected:
    FITCC_ENV* m_env;
    std::vector<FITCC_PLL_CONFIGURABLE_DELAY_MODEL> m_delay_models;

private:
    std::vector<LVDS_COUNTER_PORT> m_lvds_ports;
    int m_plls_with_model = 0;
    int m_plls_overridden = 0;
};
