#pragma once

#include <fcntl.h>
#include <semaphore.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testutil {

// Plays the management program's claim on a lock file: a child process
// (fcntl locks never conflict inside one process) creates the file, holds a
// write lock on all of it, and keeps it until this object goes.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            // Only async-signal-safe calls in the child.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0 ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = '0';
        held_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() {
        ::close(release_);
        int status;
        ::waitpid(pid_, &status, 0);
    }

    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A named semaphore of the management program, made with a value and
// removed again when this object goes.
class NamedSemaphore {
public:
    NamedSemaphore(const std::string& name, unsigned value) : name_("/" + name) {
        ::sem_unlink(name_.c_str());
        sem_ = ::sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, value);
    }
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;
    ~NamedSemaphore() {
        if (sem_ != SEM_FAILED) ::sem_close(sem_);
        ::sem_unlink(name_.c_str());
    }

    bool Made() const { return sem_ != SEM_FAILED; }
    int Value() const {
        int value = -1;
        ::sem_getvalue(sem_, &value);
        return value;
    }

private:
    std::string name_;
    sem_t* sem_ = SEM_FAILED;
};

// The lock file and semaphores live at fixed system paths: the tests that
// use them run only inside the private namespaces of the end-to-end runner
// (with /var/tmp/zelko and /dev/shm of their own), which sets this.
inline bool InPrivateIpcNamespace() {
    const char* flag = std::getenv("VERRIN_PRIVATE_IPC");
    return flag != nullptr && std::string(flag) == "1";
}

}  // namespace testutil
