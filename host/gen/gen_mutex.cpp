// Host mutexes. Creation and destruction are journaled; lock and unlock
// are not, because workers take them in an order that varies by run.
#include "thr_mutex.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

#include <mutex>

struct THR_MUTEX_IMPL {
    std::mutex mutex;
};

THR_MUTEX thr_mutex_create()
{
    HOST::journal("thr_mutex_create");
    return new THR_MUTEX_IMPL;
}

void thr_mutex_lock(THR_MUTEX mutex)
{
    if (!mutex) INTERNAL_FAIL("mutex != nullptr", "HOST");
    mutex->mutex.lock();
}

void thr_mutex_unlock(THR_MUTEX mutex)
{
    if (!mutex) INTERNAL_FAIL("mutex != nullptr", "HOST");
    mutex->mutex.unlock();
}

void thr_mutex_destroy(THR_MUTEX mutex)
{
    HOST::journal("thr_mutex_destroy");
    delete mutex;
}
