// The stage environment: the stage words and ids, and the one environment
// of the host's interpreter.
#include "fit2/fit2_host.h"
#include "fit2/fit2_internal.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"

#include <memory>

namespace {

// Holds the stage table and the single FIT2_ENV, which is made on first use and reached through
// one shared pointer. The public FIT2_ENV functions write a journal line and then call the
// FIT2_DETAIL lookups, which host code calls directly to stay out of the journal.
std::unique_ptr<FIT2_ENV>& instance()
{
    // The holder is allocated and never freed, so no static destructor runs on it at exit, when an
    // interpreter may still be going away.
    static std::unique_ptr<FIT2_ENV>* s = new std::unique_ptr<FIT2_ENV>;
    return *s;
}

} // namespace

namespace HOST {
namespace FIT2_DETAIL {

const std::vector<STAGE_INFO>& stages()
{
    // Order matters: implicit_snapshot walks this table and stops at the requested stage. Two
    // stages may share a snapshot, as place and post_place do.
    static const std::vector<STAGE_INFO> all = {
        {FIT2_ENV::STAGE_PLAN, "plan", "planned"},
        {FIT2_ENV::STAGE_EARLY_PLACE, "early_place", "early_placed"},
        {FIT2_ENV::STAGE_PLACE, "place", "placed"},
        {FIT2_ENV::STAGE_POST_PLACE, "post_place", "placed"},
        {FIT2_ENV::STAGE_ROUTE, "route", "routed"},
        {FIT2_ENV::STAGE_RETIME, "retime", "retimed"},
        {FIT2_ENV::STAGE_FINALIZE, "finalize", "final"},
        {FIT2_ENV::STAGE_POST_FINALIZE, "post_finalize", "final"},
    };
    return all;
}

const STAGE_INFO* find_stage(const std::string& word)
{
    for (const STAGE_INFO& s : stages())
        if (word == s.word) return &s;
    return nullptr;
}

const STAGE_INFO* find_stage(FIT2_ENV::STAGE stage)
{
    for (const STAGE_INFO& s : stages())
        if (stage == s.stage) return &s;
    return nullptr;
}

std::string stage_words()
{
    std::string out;
    for (const STAGE_INFO& s : stages()) out += (out.empty() ? "" : ", ") + std::string(s.word);
    return out;
}

FIT2_ENV* env()
{
    // Tested before the holder, so no environment is made without an interpreter.
    if (!ktcl_interpreter()) return nullptr;
    std::unique_ptr<FIT2_ENV>& e = instance();
    if (!e) e.reset(FIT2_ENV_ACCESS::make());
    return e.get();
}

void forget_env() { instance().reset(); }

} // namespace FIT2_DETAIL

const char* fit2_stage_snapshot(FIT2_ENV::STAGE stage)
{
    const FIT2_DETAIL::STAGE_INFO* s = FIT2_DETAIL::find_stage(stage);
    return s ? s->snapshot : "";
}

} // namespace HOST

FIT2_ENV* FIT2_ENV::get(Tcl_Interp* interp)
{
    HOST::journal("FIT2_ENV::get", interp ? "interp" : "null");
    // A null interp is accepted and means the host's own; a different interpreter gets null.
    if (interp && interp != HOST::ktcl_interpreter()) return nullptr;
    return HOST::FIT2_DETAIL::env();
}

FIT2_ENV::STAGE FIT2_ENV::parse_stage_name(const std::string& name, bool* success)
{
    HOST::journal("FIT2_ENV::parse_stage_name", name);
    const HOST::FIT2_DETAIL::STAGE_INFO* s = HOST::FIT2_DETAIL::find_stage(name);
    // The flag is optional; without it, STAGE_NONE tells the caller that the word was unknown.
    if (success) *success = s != nullptr;
    return s ? s->stage : STAGE_NONE;
}

const char* FIT2_ENV::stage_name(STAGE stage)
{
    HOST::journal("FIT2_ENV::stage_name", static_cast<int>(stage));
    const HOST::FIT2_DETAIL::STAGE_INFO* s = HOST::FIT2_DETAIL::find_stage(stage);
    return s ? s->word : "";
}
