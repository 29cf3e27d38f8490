#pragma once
// The host's C-string comparison: 0 when equal, else the sign of the first
// differing byte (as unsigned char), like strcmp.
#include "host_api.h"

HOST_API int gen_strcmp(const char* a, const char* b);
