#pragma once
// Threads kept for jobs that paint texts (the plots of a page drawn together), each set up once
// (its fonts loaded, for instance, while a data file loads) instead of at every drawing. A
// thread that paints keeps fonts of its own, which Qt frees when the thread ends while the
// application is there: a crew ends (and joins its threads) before the application.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ae {

class ThreadCrew {
public:
    // Starts up to `threads` threads (as many as can be had), each running `setUp` first.
    explicit ThreadCrew(unsigned threads, std::function<void()> setUp = {});
    ~ThreadCrew();
    ThreadCrew(const ThreadCrew&) = delete;
    ThreadCrew& operator=(const ThreadCrew&) = delete;

    std::size_t Size() const { return threads_.size(); }
    // Hands task(t) to thread t for t < count (at most Size()) and returns; false, with nothing
    // handed, while the crew is at other tasks (from a Start to its Wait). A task must not throw.
    bool Start(std::size_t count, std::function<void(std::size_t)> task);
    // Returns once the tasks handed have ended.
    void Wait();

private:
    void Work(std::size_t t, const std::function<void()>& setUp);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void(std::size_t)> task_;  // set while the crew is at work
    std::size_t count_ = 0, round_ = 0, running_ = 0;
    bool ending_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace ae
