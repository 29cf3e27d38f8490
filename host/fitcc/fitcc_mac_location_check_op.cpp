// The DSP location check run as an operation of one stage.
#include "fitcc_location_checks.h"

bool FITCC_MAC_LOCATION_CHECK::work(bool flag) { return check_legality(m_env, m_stage.c_str(), flag); }
