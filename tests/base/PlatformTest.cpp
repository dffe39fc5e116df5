#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "base/Platform.h"

namespace ae {
namespace {

// Runs `body` on a thread of its own, so that the affinity it sets ends with it.
template <class Body>
void OnOwnThread(Body body) {
    std::thread(body).join();
}

// The calling thread moves itself; a starter moves the thread it started, whether or not that
// thread has run yet, and keeps its own processors.
TEST(AvoidProcessor, MovesTheThreadOffTheProcessorWhenOthersAreAllowed) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor";
    OnOwnThread([] {
        const int cpu = CurrentProcessor();
        ASSERT_GE(cpu, 0);
        AvoidProcessor(cpu);
        EXPECT_NE(CurrentProcessor(), cpu);
        cpu_set_t now;
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        EXPECT_FALSE(CPU_ISSET(cpu, &now));
    });
    OnOwnThread([] {
        const int cpu = CurrentProcessor();
        ASSERT_GE(cpu, 0);
        std::atomic<bool> moved{false};
        int ranOn = -1;
        cpu_set_t started;
        std::thread t([&] {
            while (!moved.load()) std::this_thread::yield();
            ranOn = CurrentProcessor();
            sched_getaffinity(0, sizeof started, &started);
        });
        AvoidProcessor(t.native_handle(), cpu);
        moved = true;
        t.join();
        EXPECT_NE(ranOn, cpu);
        EXPECT_FALSE(CPU_ISSET(cpu, &started));
        cpu_set_t mine;
        ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
        EXPECT_TRUE(CPU_ISSET(cpu, &mine));
    });
}

TEST(AvoidProcessor, KeepsTheOnlyProcessorAndIgnoresOnesThatAreNone) {
    OnOwnThread([] {
        const int cpu = CurrentProcessor();
        ASSERT_GE(cpu, 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        for (const int avoided : {cpu, -1, CPU_SETSIZE, cpu + 1}) {
            AvoidProcessor(avoided);
            cpu_set_t now;
            ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
            EXPECT_EQ(CPU_COUNT(&now), 1) << avoided;
            EXPECT_TRUE(CPU_ISSET(cpu, &now)) << avoided;
        }
    });
}

}  // namespace
}  // namespace ae
