#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <thread>

#include "base/Platform.h"

namespace ae {
namespace {

// Runs `body` on a thread of its own, so that the affinity it sets ends with it.
template <class Body>
void OnOwnThread(Body body) {
    std::thread(body).join();
}

// The thread moves off the processor while the guard lives and has all its processors back
// after it.
TEST(ProcessorAvoided, MovesTheThreadOffTheProcessorWhileItLives) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor";
    OnOwnThread([&all] {
        const int cpu = CurrentProcessor();
        ASSERT_GE(cpu, 0);
        cpu_set_t now;
        {
            const ProcessorAvoided away(cpu);
            EXPECT_NE(CurrentProcessor(), cpu);
            ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
            EXPECT_FALSE(CPU_ISSET(cpu, &now));
            EXPECT_EQ(CPU_COUNT(&now), CPU_COUNT(&all) - 1);
        }
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        EXPECT_TRUE(CPU_EQUAL(&now, &all));
    });
}

TEST(ProcessorAvoided, KeepsTheOnlyProcessorAndIgnoresOnesThatAreNone) {
    OnOwnThread([] {
        const int cpu = CurrentProcessor();
        ASSERT_GE(cpu, 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        for (const int avoided : {cpu, -1, CPU_SETSIZE, cpu + 1}) {
            for (const bool ended : {false, true}) {
                std::optional<ProcessorAvoided> away(std::in_place, avoided);
                if (ended) away.reset();
                cpu_set_t now;
                ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
                EXPECT_TRUE(CPU_EQUAL(&now, &one)) << avoided << (ended ? " ended" : "");
            }
        }
    });
}

}  // namespace
}  // namespace ae
