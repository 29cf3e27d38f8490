#pragma once
// Pieces shared by the files of the stage environment; not part of its
// interface.
#include <string>
#include <vector>
#include "fit2_env.h"

// The host's access to the parts of FIT2_ENV that only the stage commands set.
struct FIT2_ENV_ACCESS {
    static FIT2_ENV* make() { return new FIT2_ENV(); }
    static void set_origin(FIT2_ENV& env, const std::string& snapshot, bool eco_internal_flow)
    {
        env.m_snapshot = snapshot;
        env.m_eco_internal_flow = eco_internal_flow;
    }
};

namespace HOST {
namespace FIT2_DETAIL {

struct STAGE_INFO {
    FIT2_ENV::STAGE stage;
    const char* word;
    const char* snapshot; // the snapshot its commit writes
};

// Every stage, in stage order.
const std::vector<STAGE_INFO>& stages();
// The stage of a word or id; null when there is none.
const STAGE_INFO* find_stage(const std::string& word);
const STAGE_INFO* find_stage(FIT2_ENV::STAGE stage);
// "plan, early_place, ..." for messages.
std::string stage_words();

// The stage environment without a journal line: made on first use while
// the host's interpreter exists; null without one.
FIT2_ENV* env();
// Destroys it (the stage it held must be dropped first).
void forget_env();

} // namespace FIT2_DETAIL
} // namespace HOST
