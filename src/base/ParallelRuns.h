#pragma once
// Independent runs of one job on the cores of the machine: run(i) for i = 0 .. count-1, each
// exactly once, taken in order by the caller and a few workers of a pool that lives as long as
// the process (a thread started and ended for every job costs more than a short pass). The
// first run to fail (lowest i) has its exception rethrown once every run has ended. A run may
// itself run a job in parallel.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <type_traits>
#include <vector>

namespace ae {

// Workers for a parallel part: the machine's cores, at most `limit`.
inline unsigned ParallelWidth(std::size_t limit) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(limit, 1, cores));
}

namespace detail {

// The runs of one job, claimed in order by whoever works on it.
struct ParallelJob {
    std::size_t count = 0;
    void (*call)(void* run, std::size_t i) = nullptr;
    void* run = nullptr;
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failed;
    unsigned helping = 0;  // workers at work on the job (guarded by the pool)

    // Claims and runs runs until none is left.
    void Work() {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                call(run, i);
            } catch (...) {
                failed[i] = std::current_exception();
            }
        }
    }
};

// Works on the job with up to `helpers` workers of the pool; returns once every run has ended.
void RunWithWorkers(ParallelJob& job, unsigned helpers);

}  // namespace detail

template <class Run>
void RunInParallel(std::size_t count, Run&& run, unsigned width = 0) {
    if (width == 0) width = ParallelWidth(count);
    if (count <= 1 || width <= 1) {
        for (std::size_t i = 0; i < count; ++i) run(i);
        return;
    }
    using R = std::remove_reference_t<Run>;
    detail::ParallelJob job;
    job.count = count;
    job.call = [](void* r, std::size_t i) { (*static_cast<R*>(r))(i); };
    job.run = const_cast<void*>(static_cast<const void*>(&run));
    job.failed.resize(count);
    detail::RunWithWorkers(job, static_cast<unsigned>(std::min<std::size_t>(width, count)) - 1);
    for (const std::exception_ptr& e : job.failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace ae
