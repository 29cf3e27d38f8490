#pragma once
// Host mutexes for the few parallel loops of the libraries.
#include "host_api.h"

struct THR_MUTEX_IMPL;
using THR_MUTEX = THR_MUTEX_IMPL*;

HOST_API THR_MUTEX thr_mutex_create();
HOST_API void thr_mutex_lock(THR_MUTEX mutex);
HOST_API void thr_mutex_unlock(THR_MUTEX mutex);
HOST_API void thr_mutex_destroy(THR_MUTEX mutex);
