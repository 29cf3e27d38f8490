#pragma once
// Regression-test keys: a store of (section, key) -> text that a regression
// harness reads after a run. Keys are written only in regression-test mode;
// the callers check tst_is_regtest_mode first.
#include <string>
#include "host_api.h"

HOST_API bool tst_is_regtest_mode();
// The key's text; "" when it has none.
HOST_API std::string tst_get_value(const std::string& section, const std::string& key);
HOST_API void tst_set_value(const std::string& section, const std::string& key, const std::string& value);
