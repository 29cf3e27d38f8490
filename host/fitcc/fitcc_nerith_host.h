#pragma once
// Host-side set-up of signal probing, which the libraries never call: a
// test (or a host with probing set up) installs the compile's nerith
// object on an environment; FITCC_ENV::get_nerith then answers it.
class FITCC_ENV;
class FITCC_NERITH;

namespace HOST {

// Installs a new object on `env` (replacing any); answers it.
FITCC_NERITH* install_nerith(FITCC_ENV* env, bool save_to_database);
void remove_nerith();

} // namespace HOST
