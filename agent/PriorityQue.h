#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <deque>
#include <utility>

namespace Verrin {

// Two FIFO queues with one consumer: every item of the high queue is taken
// before any item of the normal queue. Items still queued at destruction are
// destroyed unrun.
template <typename Item>
class PriorityQue {
public:
    PriorityQue() = default;
    PriorityQue(const PriorityQue&) = delete;
    PriorityQue& operator=(const PriorityQue&) = delete;
    virtual ~PriorityQue() = default;

    void PushHigh(Item item) { Push(high_, std::move(item)); }
    void PushNormal(Item item) { Push(normal_, std::move(item)); }

    // Waits until an item is queued and takes it, high queue first.
    Item Pop() {
        boost::unique_lock<boost::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return !high_.empty() || !normal_.empty(); });
        std::deque<Item>& from = high_.empty() ? normal_ : high_;
        Item item = std::move(from.front());
        from.pop_front();
        return item;
    }

private:
    void Push(std::deque<Item>& queue, Item item) {
        {
            boost::lock_guard<boost::mutex> lock(mutex_);
            queue.push_back(std::move(item));
        }
        condition_.notify_one();
    }

    boost::mutex mutex_;  // guards both queues
    boost::condition_variable condition_;
    std::deque<Item> high_;
    std::deque<Item> normal_;
};

}  // namespace Verrin
