/*
 * Waits for a thread up to a steady-clock deadline. A thread that is not joinable returns first,
 * then a self-join is refused, and only then does the wait begin.
 */
#include "support/JoinThread.h"

#include <boost/chrono/system_clocks.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/exceptions.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>

#include "support/Logger.h"

namespace {

// A thread waiting for itself could only run out its limit, so this throws rather than let it look
// like a timeout.
void RefuseJoiningItself(const boost::thread& thread) {
    if (thread.get_id() == boost::this_thread::get_id()) {
        boost::throw_exception(boost::thread_resource_error(
            static_cast<int>(boost::system::errc::resource_deadlock_would_occur),
            "boost thread: trying joining itself"));
    }
}

}  // namespace

bool JoinThread(boost::thread& thread, int seconds) {
    if (!thread.joinable()) return true;
    // A negative limit counts as 0: -3 makes the deadline now.
    const auto deadline =
        boost::chrono::steady_clock::now() + boost::chrono::seconds(std::max(seconds, 0));
    RefuseJoiningItself(thread);
    if (thread.try_join_until(deadline)) return true;
    ZLOG("thread ", thread.get_id(), " did not end within ", seconds, " s; left running");
    return false;
}

bool JoinThreadUntil(boost::thread& thread, boost::chrono::steady_clock::time_point deadline) {
    if (!thread.joinable()) return true;
    RefuseJoiningItself(thread);
    if (thread.try_join_until(deadline)) return true;
    ZLOG("thread ", thread.get_id(), " did not end in its time; left running");
    return false;
}
