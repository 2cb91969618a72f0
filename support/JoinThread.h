#pragma once

#include <boost/chrono/system_clocks.hpp>
#include <boost/thread/thread.hpp>

// Waits at most `seconds` (on the monotonic clock) for thread to end and
// joins it. Never cancels: a thread still running at the limit is logged and
// left running and joinable, and the caller decides what comes next (ask it
// again to stop, wait longer, detach it).
// Returns true when the thread was joined or was not joinable, false when
// the limit passed first.
// REQUIRES: only thread's owner joins it, from one thread at a time.
// Throws boost::thread_resource_error (EDEADLK) when thread is the calling
// thread.
bool JoinThread(boost::thread& thread, int seconds);

// As JoinThread, waiting until deadline: threads that were asked to stop
// together share one limit.
bool JoinThreadUntil(boost::thread& thread, boost::chrono::steady_clock::time_point deadline);
