#pragma once
// A parallel job over untyped work items: the work function runs once for
// every added item, on `worker_count` workers (the calling thread is one of
// them, waiting inside run_to_completion). Optional hooks run on each
// worker before its first and after its last item, with the worker's index
// (0 to count-1). An exception from the work function or a hook stops the
// job and is rethrown by run_to_completion on the calling thread.
#include "host_api.h"

class HOST_API PUT_SPMD_JOB_VOID_PTR {
public:
    using WORK_FUNCTION = void (*)(void* item);
    using HOOK_FUNCTION = void (*)(int worker_index);

    // A worker count below 1 runs on one worker. The flag is recorded and
    // has no effect in the stand-in.
    static PUT_SPMD_JOB_VOID_PTR* create_job(WORK_FUNCTION work, int worker_count, bool flag,
                                             HOOK_FUNCTION start_hook = nullptr, HOOK_FUNCTION end_hook = nullptr);

    // Queues one item; call from the creating thread only.
    virtual void add_work_item(void* item) = 0;
    // Runs every queued item and returns when all have run; the queue is
    // then empty and the job can take new items.
    virtual void run_to_completion() = 0;
    virtual ~PUT_SPMD_JOB_VOID_PTR();

protected:
    PUT_SPMD_JOB_VOID_PTR() = default;
};
