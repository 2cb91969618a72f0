#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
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
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return !high_.empty() || !normal_.empty(); });
        std::deque<Item>& from = high_.empty() ? normal_ : high_;
        Item item = std::move(from.front());
        from.pop_front();
        return item;
    }

private:
    void Push(std::deque<Item>& queue, Item item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue.push_back(std::move(item));
        }
        condition_.notify_one();
    }

    std::mutex mutex_;  // guards both queues
    std::condition_variable condition_;
    std::deque<Item> high_;
    std::deque<Item> normal_;
};

}  // namespace Verrin
