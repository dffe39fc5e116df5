#include "base/ParallelRuns.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>

namespace ae::detail {

namespace {

// Workers started as jobs first need them, at most one fewer than the cores, each waiting for
// a place on a job. A job offers one place for each helper it wants and withdraws those no
// worker took once its caller has run out of runs. At the end of the process the workers end
// and are joined, so that no thread of the pool is left to the process's own exit (a leak
// checker stops every thread there).
class WorkerPool {
public:
    static WorkerPool& Get() {
        // Never destroyed: a job may still be handed out while other statics go.
        static WorkerPool* const pool = [] {
            auto* p = new WorkerPool;
            p->threads_.reserve(std::max(1u, std::thread::hardware_concurrency()));
            std::atexit([] { Get().Stop(); });
            return p;
        }();
        return *pool;
    }

    void Run(ParallelJob& job, unsigned helpers) {
        {
            const std::lock_guard lock(mutex_);
            helpers = std::min(helpers, Start(helpers));
            places_.insert(places_.end(), helpers, &job);
        }
        for (unsigned h = 0; h < helpers; ++h) work_.notify_one();
        job.Work();
        std::unique_lock lock(mutex_);
        std::erase(places_, &job);
        ended_.wait(lock, [&] { return job.helping == 0; });
    }

private:
    // Ends the workers once the places left are taken; a child process of a fork has none of
    // them to wait for.
    void Stop() {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex_);
            if (::getpid() != owner_) return;
            stopping_ = true;
            threads.swap(threads_);
        }
        work_.notify_all();
        for (std::thread& t : threads) t.join();
    }

    // Starts workers up to `wanted` (within the cores); returns how many there are (none once
    // they have ended).
    unsigned Start(unsigned wanted) {
        const std::size_t most = std::max(1u, std::thread::hardware_concurrency()) - 1;
        while (!stopping_ && threads_.size() < std::min<std::size_t>(wanted, most)) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // no thread to be had: the runs go to the workers there are and the caller
            }
        }
        return stopping_ ? 0 : static_cast<unsigned>(threads_.size());
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stopping_ || !places_.empty(); });
            if (places_.empty()) return;
            ParallelJob* job = places_.front();
            places_.pop_front();
            ++job->helping;
            lock.unlock();
            job->Work();
            lock.lock();
            if (--job->helping == 0) ended_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, ended_;
    std::deque<ParallelJob*> places_;
    std::vector<std::thread> threads_;
    const pid_t owner_ = ::getpid();
    bool stopping_ = false;
};

}  // namespace

void RunWithWorkers(ParallelJob& job, unsigned helpers) {
    if (helpers == 0) return job.Work();
    WorkerPool::Get().Run(job, helpers);
}

}  // namespace ae::detail
