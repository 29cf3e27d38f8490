#pragma once
// Host side of the retimer mode of timing-utility requests (see
// h/fitcc_tdc_retimer_mode.h): called by the environment after a
// request succeeded.
class FITCC_ENV;

namespace HOST {
void tdc_retimer_mode_after_request(FITCC_ENV& env, int request_type);
} // namespace HOST
