// The host's own copy of Boost's assertion handler: host code that reaches
// Boost's assertions through other headers links against this one.
#include "msg_boost_assert.h"
