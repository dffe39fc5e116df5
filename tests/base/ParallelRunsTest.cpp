// Runs of a job on the worker pool: each run once, the first failure rethrown, jobs inside
// runs and jobs from several threads at once.
#include "base/ParallelRuns.h"
#include "base/SweepGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ae {
namespace {

// The pool's runs and the jobs on threads of their own keep the same rules.
TEST(ParallelRuns, EveryRunOnceAndTheFirstFailureRethrown) {
    const auto check = [](const char* name, auto&& runInParallel) {
        SCOPED_TRACE(name);
        std::vector<int> runs(50, 0);
        EXPECT_THROW(runInParallel(
                         runs.size(),
                         [&](std::size_t i) {
                             ++runs[i];
                             if (i == 7 || i == 30) throw std::runtime_error(std::to_string(i));
                         },
                         4),
                     std::runtime_error);
        for (int r : runs) EXPECT_EQ(r, 1);
        std::string first;
        try {
            runInParallel(20, [](std::size_t i) {
                if (i % 5 == 3) throw std::runtime_error(std::to_string(i));
            }, 8);
        } catch (const std::runtime_error& e) {
            first = e.what();
        }
        EXPECT_EQ(first, "3");
    };
    check("pool", [](std::size_t n, auto&& run, unsigned w) { RunInParallel(n, run, w); });
    check("own threads", [](std::size_t n, auto&& run, unsigned) { RunSweepingTogether(n, 16, run); });
}

// Plots run their passes in parallel from runs of the page's job, and a window and a command
// may run jobs from threads of their own: every run of every job once, and every job ends.
TEST(ParallelRuns, JobsInsideRunsAndFromSeveralThreads) {
    constexpr std::size_t kOuter = 6, kInner = 40, kRounds = 30;
    const auto nested = [&] {
        std::vector<std::atomic<int>> runs(kOuter * kInner);
        RunInParallel(kOuter, [&](std::size_t o) {
            RunInParallel(kInner, [&](std::size_t i) { ++runs[o * kInner + i]; }, 8);
        });
        for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
    };
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (std::size_t round = 0; round < kRounds; ++round) nested();
        });
    for (std::thread& t : callers) t.join();
}

// The caller does not do every run alone: with two cores or more, a run that waits for a
// second one to start sees it start.
TEST(ParallelRuns, RunsShareTheCores) {
    if (ParallelWidth(2) < 2) GTEST_SKIP() << "one core";
    std::atomic<int> started{0};
    std::atomic<bool> together{false};
    RunInParallel(2, [&](std::size_t) {
        ++started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (started.load() == 2) together = true;
    });
    EXPECT_TRUE(together.load());
}

// The workers end with the process, and are joined before it exits.
TEST(ParallelRunsDeathTest, ProcessEndsAfterJobs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> runs{0};
            RunInParallel(16, [&](std::size_t) { ++runs; }, 8);
            std::exit(runs.load() == 16 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ae
