#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "base/Platform.h"

namespace ae {
namespace {

// Runs `body` on a thread of its own, so that the affinity it sets ends with it.
template <class Body>
void OnOwnThread(Body body) {
    std::thread(body).join();
}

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
