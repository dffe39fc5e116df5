#pragma once
// Independent runs of one job on the cores of the machine: run(i) for i = 0 .. count-1, each
// exactly once, taken in order by a few worker threads and the caller. The first run to fail
// (lowest i) has its exception rethrown once every run has ended.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace ae {

// Workers for a parallel part: the machine's cores, at most `limit`.
inline unsigned ParallelWidth(std::size_t limit) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(limit, 1, cores));
}

template <class Run>
void RunInParallel(std::size_t count, Run&& run, unsigned width = 0) {
    if (width == 0) width = ParallelWidth(count);
    if (count <= 1 || width <= 1) {
        for (std::size_t i = 0; i < count; ++i) run(i);
        return;
    }
    std::vector<std::exception_ptr> failed(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                run(i);
            } catch (...) {
                failed[i] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        workers.reserve(width - 1);
        for (unsigned w = 1; w < width; ++w) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no thread to be had: the runs go to those started and the caller
            }
        }
        work();
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace ae
