// The owner of the hard router constraints; its members are inline in the
// header, the instance lives here.
#include "h/korva_trz_dynamic_rcf_utility.h"

KORVA_TRZ_DYNAMIC_RCF_UTILITY* KORVA_TRZ_DYNAMIC_RCF_UTILITY::m_instance = nullptr;
