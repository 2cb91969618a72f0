#pragma once

#include <functional>
#include <utility>

namespace zelko {

// Runs its action once when the scope ends, normally or by an exception:
// clean-up, or commit-or-rollback. The action must not throw.
class scoped_finally {
public:
    explicit scoped_finally(std::function<void()> action) : action_(std::move(action)) {}
    scoped_finally(const scoped_finally&) = delete;
    scoped_finally& operator=(const scoped_finally&) = delete;
    virtual ~scoped_finally() { action_(); }

private:
    std::function<void()> action_;
};

}  // namespace zelko
