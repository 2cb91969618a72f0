#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
// Not <linux/ptrace.h> as well: it defines the names of glibc's enums as
// macros.
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace testutil {

// A system call of a traced child, seen at its end: the child waits there
// until the handler given to RunTraced returns.
struct CallExit {
    pid_t pid;
    long number;  // SYS_*
    std::uint64_t arguments[6];
    int error;  // 0 when it succeeded
};

// One call of a traced child that makes or removes a directory.
struct TracedCall {
    const char* call;  // "mkdirat", "unlinkat", ...
    std::string name;  // the name the child passed
    bool removesDirectory;
    int error;  // 0 when it succeeded

    bool MakesDirectory() const { return std::strncmp(call, "mkdir", 5) == 0; }
};

inline std::ostream& operator<<(std::ostream& out, const TracedCall& c) {
    out << c.call << "(\"" << c.name << "\"";
    if (c.removesDirectory && std::strcmp(c.call, "unlinkat") == 0) out << ", AT_REMOVEDIR";
    return out << ") = " << (c.error == 0 ? "0" : std::strerror(c.error));
}

// What a traced run gave: the child's exit status (0 when no check of the
// test failed in it) and, from TraceDirectoryCalls, the calls in the order
// made. `error` says why the run could not be traced to its end; empty
// otherwise.
struct SyscallTrace {
    std::string error;
    int status = -1;
    std::vector<TracedCall> calls;
};

namespace syscall_trace {

// A NUL-terminated string of the child's, read a page at most at a time: a
// read never spans into a page that may not be mapped.
inline std::string ReadString(pid_t pid, std::uint64_t address) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::string out;
    char chunk[512];
    while (out.size() < PATH_MAX) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, page - address % page));
        iovec local{chunk, n};
        iovec remote{reinterpret_cast<void*>(address), n};
        const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (got <= 0) break;
        const auto* end = static_cast<const char*>(std::memchr(chunk, '\0', got));
        out.append(chunk, end != nullptr ? end - chunk : got);
        if (end != nullptr) break;
        address += static_cast<std::uint64_t>(got);
    }
    return out;
}

inline const ::testing::TestResult& CurrentTestResult() {
    return *::testing::UnitTest::GetInstance()->current_test_info()->result();
}

// True when a check of the current test failed after the first `checks`.
inline bool FailedSince(int checks) {
    const ::testing::TestResult& result = CurrentTestResult();
    for (int i = checks; i < result.total_part_count(); ++i) {
        if (result.GetTestPartResult(i).failed()) return true;
    }
    return false;
}

inline pid_t WaitFor(pid_t pid, int& status) {
    pid_t got;
    do {
        got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

inline std::string Failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

struct Watched {
    long number;
    const char* call;
    int nameArgument;
    int flagsArgument;  // -1: none
    bool removesDirectory;
};

// The calls TraceDirectoryCalls records: the architectures without the old
// calls have only the *at forms.
inline const Watched* Find(long number) {
    static const Watched kWatched[] = {
#ifdef SYS_mkdir
        {SYS_mkdir, "mkdir", 0, -1, false},
#endif
#ifdef SYS_rmdir
        {SYS_rmdir, "rmdir", 0, -1, true},
#endif
        {SYS_mkdirat, "mkdirat", 1, -1, false},
        {SYS_unlinkat, "unlinkat", 1, 2, false},
    };
    for (const Watched& w : kWatched) {
        if (w.number == number) return &w;
    }
    return nullptr;
}

}  // namespace syscall_trace

// Runs `function` in a forked child traced with ptrace, and `atExit` in the
// caller at the end of each system call the child makes, the child stopped
// meanwhile: a test can act at an exact point of the child's work, or see
// what its outcome does not show. The child ends once `function` returns,
// with status 1 when a check of the test failed in it (gtest writes each as
// it fails); signals sent to it reach it.
// REQUIRES: `function` starts no thread and no process (their calls would
// not be traced), and the caller has only one thread (the child keeps only
// the caller's, and the locks the others held stay taken in it).
inline SyscallTrace RunTraced(const std::function<void()>& function,
                              const std::function<void(const CallExit&)>& atExit) {
    using syscall_trace::Failure;
    constexpr int kNotTraced = 127;
    SyscallTrace trace;
    const int checksBefore = syscall_trace::CurrentTestResult().total_part_count();
    // The child would write again what is buffered.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        trace.error = Failure("fork");
        return trace;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNotTraced);
        ::raise(SIGSTOP);
        function();
        std::fflush(nullptr);
        // Without the exit handlers: the process they belong to is the parent.
        ::_exit(syscall_trace::FailedSince(checksBefore) ? 1 : 0);
    }
    int status = 0;
    const auto stop = [&](std::string error) {
        trace.error = std::move(error);
        ::kill(child, SIGKILL);
        syscall_trace::WaitFor(child, status);
        return trace;
    };
    if (syscall_trace::WaitFor(child, status) != child) return stop(Failure("waitpid"));
    if (!WIFSTOPPED(status)) return stop("the child was not traced");
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
        0) {
        return stop(Failure("PTRACE_SETOPTIONS"));
    }
    // The exit stop gives only the result: the rest is the entry's.
    CallExit call{child, -1, {}, 0};
    int pass = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0) {
            return stop(Failure("PTRACE_SYSCALL"));
        }
        pass = 0;
        if (syscall_trace::WaitFor(child, status) != child) return stop(Failure("waitpid"));
        if (WIFEXITED(status)) {
            trace.status = WEXITSTATUS(status);
            return trace;
        }
        if (WIFSIGNALED(status)) {
            trace.error = "the child ended by signal " + std::to_string(WTERMSIG(status));
            return trace;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal for the child, passed on; none for a stop of its group.
            siginfo_t info{};
            if (::ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0) pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            return stop(Failure("PTRACE_GET_SYSCALL_INFO"));
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            call.number = static_cast<long>(info.entry.nr);
            std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.arguments);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && call.number >= 0) {
            call.error = info.exit.is_error != 0 ? static_cast<int>(-info.exit.rval) : 0;
            atExit(call);
            call.number = -1;
        }
    }
}

// RunTraced recording the child's mkdir, mkdirat, rmdir and unlinkat calls
// with their results: a call that took a directory's lock only to fail is
// seen in none of their outcomes. `atExit`, when given, is run too, at the
// end of every call, after the recording.
inline SyscallTrace TraceDirectoryCalls(
    const std::function<void()>& function,
    const std::function<void(const CallExit&)>& atExit = nullptr) {
    std::vector<TracedCall> calls;
    SyscallTrace trace = RunTraced(function, [&calls, &atExit](const CallExit& exit) {
        const syscall_trace::Watched* watched = syscall_trace::Find(exit.number);
        if (watched != nullptr) {
            const bool removes = watched->removesDirectory ||
                                 (watched->flagsArgument >= 0 &&
                                  (exit.arguments[watched->flagsArgument] & AT_REMOVEDIR) != 0);
            calls.push_back(TracedCall{
                watched->call,
                syscall_trace::ReadString(exit.pid, exit.arguments[watched->nameArgument]), removes,
                exit.error});
        }
        if (atExit) atExit(exit);
    });
    trace.calls = std::move(calls);
    return trace;
}

}  // namespace testutil
