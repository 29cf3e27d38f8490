#pragma once
// The module tag names the library to the host's message, debug and memory
// services. Each library's build defines it ("KORVA", "TESK", "DRUX");
// the stand-in host and tests that compile the header code alone use "HOST".
#ifndef FITTER_MODULE_TAG
#define FITTER_MODULE_TAG "HOST"
#endif

inline constexpr const char* fitter_module_tag() { return FITTER_MODULE_TAG; }
