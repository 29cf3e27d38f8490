#pragma once
// The host's post-fit tap-insertion component: it decides which design
// signals the embedded logic analyser taps after the fit. Taps are needed
// only when the project names a tap file, the project-wide assignment
// VSR_FILE with a non-empty value.
//
// Journal: "KLOP_FACTORY::is_klop_needed(ANSWER)"; the answer can be
// flipped by fault injection under that name.
#include "host_api.h"

class CMP_FACADE;

class HOST_API KLOP_FACTORY {
public:
    static bool is_klop_needed(CMP_FACADE* cmp);
};
