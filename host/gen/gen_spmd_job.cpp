// The parallel job over untyped work items. run_to_completion starts one
// task per worker in an arena of that many threads (the caller is one of
// them); each task runs its start hook, then takes items from a shared
// counter until none is left, then runs its end hook. So every item runs
// exactly once whatever the scheduling, and an exception stops the job and
// reaches the caller.
#include "put_spmd_job.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

class JOB final : public PUT_SPMD_JOB_VOID_PTR {
public:
    JOB(WORK_FUNCTION work, int workers, HOOK_FUNCTION start, HOOK_FUNCTION end)
        : m_work(work), m_workers(std::max(1, workers)), m_start(start), m_end(end)
    {
    }

    void add_work_item(void* item) override
    {
        HOST::journal("PUT_SPMD_JOB_VOID_PTR::add_work_item");
        m_items.push_back(item);
    }

    void run_to_completion() override
    {
        HOST::journal("PUT_SPMD_JOB_VOID_PTR::run_to_completion", m_items.size());
        std::vector<void*> items;
        items.swap(m_items);
        if (items.empty()) return;
        std::atomic<size_t> next{0};
        auto worker = [&](int index) {
            if (m_start) m_start(index);
            for (size_t i = next++; i < items.size(); i = next++) m_work(items[i]);
            if (m_end) m_end(index);
        };
        tbb::task_arena arena(m_workers);
        arena.execute([&] {
            tbb::task_group group;
            for (int w = 0; w < m_workers; ++w) group.run([&worker, w] { worker(w); });
            group.wait();
        });
    }

    ~JOB() override { HOST::journal("PUT_SPMD_JOB_VOID_PTR::~PUT_SPMD_JOB_VOID_PTR"); }

private:
    WORK_FUNCTION m_work;
    int m_workers;
    HOOK_FUNCTION m_start;
    HOOK_FUNCTION m_end;
    std::vector<void*> m_items;
};

} // namespace

PUT_SPMD_JOB_VOID_PTR::~PUT_SPMD_JOB_VOID_PTR() = default;

PUT_SPMD_JOB_VOID_PTR* PUT_SPMD_JOB_VOID_PTR::create_job(WORK_FUNCTION work, int worker_count, bool flag,
                                                         HOOK_FUNCTION start_hook, HOOK_FUNCTION end_hook)
{
    HOST::journal("PUT_SPMD_JOB_VOID_PTR::create_job", worker_count, flag, start_hook != nullptr,
                  end_hook != nullptr);
    if (!work) INTERNAL_FAIL("work != nullptr", "HOST");
    return new JOB(work, worker_count, start_hook, end_hook);
}
