#pragma once
// Stopping the window's worker pool at shutdown: the job that runs finishes, the queued ones are
// dropped without running, and every worker thread has ended when the call returns. (The pool's
// own destructor would run every queued job first: hundreds of thumbnails at a close.)
#include <stk/thread_pool.h>

// Returns the number of queued jobs that were dropped. The pool takes no new work afterwards.
int stop_discarding_queued(stk::thread_pool<void>& pool);
