/*
 * Runs one task at a time on a fixed set of threads. Start publishes the task under the mutex and
 * raises the round number, which each Work loop compares with the last round it saw; Wait sleeps
 * until the running count is back to zero. Threads and waiter share one condition variable, so
 * changes are announced with notify_all.
 */
#include "base/ThreadCrew.h"

#include <system_error>
#include <utility>

namespace ae {

ThreadCrew::ThreadCrew(unsigned threads, std::function<void()> setUp) {
    threads_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this, t, setUp] { Work(t, setUp); });
        } catch (const std::system_error&) {
            break;  // no thread to be had: a smaller crew
        }
    }
}

ThreadCrew::~ThreadCrew() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    threads_.clear();  // joins
}

bool ThreadCrew::Start(std::size_t count, std::function<void(std::size_t)> task) {
    {
        const std::lock_guard lock(mutex_);
        if (task_ || !task || count > threads_.size()) return false;
        task_ = std::move(task);
        count_ = count;
        running_ = count;
        ++round_;
    }
    changed_.notify_all();
    return true;
}

void ThreadCrew::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return running_ == 0; });
    // Clearing the task is what lets the next Start succeed.
    task_ = nullptr;
}

void ThreadCrew::Work(std::size_t t, const std::function<void()>& setUp) {
    if (setUp) setUp();
    std::size_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || round_ != seen; });
        if (ending_) return;
        seen = round_;
        // With five threads and a count of 2, threads 2 to 4 only note the round and sleep again;
        // running_ began at 2 without them.
        if (t >= count_) continue;
        lock.unlock();
        // Read without the lock: Start refuses while task_ is set, and Wait clears it only once
        // running_ is zero.
        task_(t);
        lock.lock();
        if (--running_ == 0) changed_.notify_all();
    }
}

}  // namespace ae
