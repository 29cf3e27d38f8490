#pragma once
// The owner of the hard router constraints, one per process while the
// periphery placement utility lives (which makes and destroys it).
#include "pflow_env.h"
#include "rcf_drl.h"

class KORVA_TRZ_DYNAMIC_RCF_UTILITY : public FMAIN_TRZ_DYNAMIC_RCF_UTILITY {
public:
    static KORVA_TRZ_DYNAMIC_RCF_UTILITY* get_instance()
    {
        if (m_instance == nullptr) m_instance = new KORVA_TRZ_DYNAMIC_RCF_UTILITY;
        return m_instance;
    }
    static void destroy_instance()
    {
        delete m_instance;
        m_instance = nullptr;
    }

    ~KORVA_TRZ_DYNAMIC_RCF_UTILITY() override { destroy_hard_constraints(); }

    // Made once; the host's current wrapper is left as it was.
    RCF_WRAPPER* create_hard_constraints()
    {
        if (m_hard_constraints == nullptr) {
            RCF_WRAPPER* current = rcf_drl_get_rcf_wrapper_ptr();
            m_hard_constraints = rcf_drl_rcf_wrapper_factory();
            rcf_drl_set_rcf_wrapper_ptr(current);
        }
        return m_hard_constraints;
    }
    void destroy_hard_constraints()
    {
        if (m_hard_constraints == nullptr) return;
        rcf_drl_rcf_wrapper_delete(m_hard_constraints);
        m_hard_constraints = nullptr;
    }
    RCF_WRAPPER* get_hard_constraints() const override { return m_hard_constraints; }

private:
    KORVA_TRZ_DYNAMIC_RCF_UTILITY() : FMAIN_TRZ_DYNAMIC_RCF_UTILITY("KORVA_TRZ_DYNAMIC_RCF_UTILITY") {}

    static KORVA_TRZ_DYNAMIC_RCF_UTILITY* m_instance;
    RCF_WRAPPER* m_hard_constraints = nullptr;
};
