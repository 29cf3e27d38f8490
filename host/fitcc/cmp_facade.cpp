// The compiler facade of the stand-in compile: the part it was made for,
// the loaded design and the project assignments; and the compile framework
// that hands out the facade of the running compile.
#include "cmp_facade.h"
#include "rdb_report_sys.h"
#include <algorithm>
#include <mutex>
#include <vector>
#include "cdb/cdb_design_file.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "ycu_framework.h"

namespace {

// The live facades, oldest first: a compile runs while its facade lives.
struct LIVE_FACADES {
    // Taken by the constructor, the destructor and get_facade, so facades may come and go on
    // different threads.
    std::mutex lock;
    // Borrowed pointers: the constructor adds its object and the destructor takes it out, so no
    // entry outlives its facade.
    std::vector<CMP_FACADE*> all;
};

LIVE_FACADES& live_facades()
{
    // Built on the first call, so a facade made during static initialization elsewhere still finds
    // the list ready.
    static LIVE_FACADES l;
    return l;
}

} // namespace

CMP_FACADE::CMP_FACADE(DEV_PART_ENUM part) : m_part(part)
{
    // Checked before the facade is listed, so one with an invalid part cannot be handed out by
    // get_facade.
    if (!dstr_is_valid_dev_part_enum(part))
        INTERNAL_FAIL("dstr_is_valid_dev_part_enum(part)", "HOST");
    LIVE_FACADES& l = live_facades();
    std::lock_guard<std::mutex> hold(l.lock);
    l.all.push_back(this);
}

CMP_FACADE::~CMP_FACADE()
{
    LIVE_FACADES& l = live_facades();
    std::lock_guard<std::mutex> hold(l.lock);
    // Removed by address and not popped from the end, since facades may go in any order. With A, B
    // and C live, destroying B leaves A and C, and C stays the running one.
    l.all.erase(std::remove(l.all.begin(), l.all.end(), this), l.all.end());
}

YCU_FRAMEWORK* YCU_FRAMEWORK::get_ycu_instance()
{
    HOST::journal("YCU_FRAMEWORK::get_ycu_instance");
    static YCU_FRAMEWORK framework;
    return &framework;
}

CMP_FACADE* YCU_FRAMEWORK::get_facade() const
{
    HOST::journal("YCU_FRAMEWORK::get_facade");
    LIVE_FACADES& l = live_facades();
    std::lock_guard<std::mutex> hold(l.lock);
    // The newest facade wins, so a nested compile hides the outer one until it ends; null when
    // none lives. The lock covers just this lookup, so the caller must not keep the pointer beyond
    // the facade's life.
    return l.all.empty() ? nullptr : l.all.back();
}

DEV_PART_ENUM CMP_FACADE::get_part() const
{
    HOST::journal("CMP_FACADE::get_part");
    return m_part;
}

DEV_FAMILY_ENUM CMP_FACADE::get_device_family() const
{
    HOST::journal("CMP_FACADE::get_device_family");
    return DEV_PART_MANAGER::get_family_of(m_part);
}

std::string CMP_FACADE::get_design_name() const
{
    HOST::journal("CMP_FACADE::get_design_name");
    const HOST::DESIGN_DATA* d = HOST::current_design();
    return d ? d->name : std::string();
}

HDB_NAMESPACE* CMP_FACADE::get_design_namespace() const
{
    HOST::journal("CMP_FACADE::get_design_namespace");
    const HOST::DESIGN_DATA* d = HOST::current_design();
    // The design keeps ownership of the namespace; the pointer is good only as long as that design
    // stays loaded.
    return d ? d->names.get() : nullptr;
}

HDB_OPTION_INTERFACE* CMP_FACADE::get_option_interface() const
{
    HOST::journal("CMP_FACADE::get_option_interface");
    return HOST::assignment_options();
}

std::string CMP_FACADE::get_revision_name() const
{
    HOST::journal("CMP_FACADE::get_revision_name");
    const HOST::DESIGN_DATA* d = HOST::current_design();
    // The revision shares the design's name, so this gives the same text as get_design_name.
    return d ? d->name : std::string();
}

RDB_REPORT* CMP_FACADE::get_report() const
{
    HOST::journal("CMP_FACADE::get_report");
    const HOST::DESIGN_DATA* d = HOST::current_design();
    // Looked up by design name at each call and not kept in the facade, so a change of the current
    // design changes the report returned.
    return RDB_REPORT::get_report(d ? d->name : std::string(), RDB_REPORT_TYPE(RDB_REPORT_LABEL_FITTER, 0));
}

void CMP_FACADE::set_fit_failed(bool failed)
{
    HOST::journal("CMP_FACADE::set_fit_failed", failed);
    m_fit_failed = failed;
}

void CMP_FACADE::set_timing_netlist_rebuilt(bool rebuilt)
{
    HOST::journal("CMP_FACADE::set_timing_netlist_rebuilt", rebuilt);
    m_timing_rebuilt = rebuilt;
}

bool CMP_FACADE::get_timing_request_flag() const
{
    HOST::journal("CMP_FACADE::get_timing_request_flag");
    return HOST::answer("CMP_FACADE::get_timing_request_flag", false);
}
