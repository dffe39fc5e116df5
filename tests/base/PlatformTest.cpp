#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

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

// Bytes of the mapping's pages that are present (in memory).
std::size_t PresentBytes(void* p, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (mincore(p, bytes, in.data()) != 0) return SIZE_MAX;
    std::size_t n = 0;
    for (const unsigned char c : in) n += c & 1;
    return n * page;
}

// Pages go present ahead of the writer, no further than the window (and the huge page it ends
// in) past what it has reached, and the writer's bytes stay as written.
TEST(PagesAhead, MakesPagesPresentWithinTheWindowAheadOfTheWriter) {
    constexpr std::size_t kMiB = 1u << 20, kBytes = 64 * kMiB, kWindow = 4 * kMiB, kSlack = 4 * kMiB;
    void* p = ReserveSparseMemory(kBytes);
    ASSERT_NE(p, nullptr);
#ifdef MADV_POPULATE_WRITE
    const bool canPopulate = madvise(p, 4096, MADV_POPULATE_WRITE) == 0;
#else
    const bool canPopulate = false;
#endif
    auto* bytes = static_cast<unsigned char*>(p);
    // Once the helper has had time to go past its window, at most the window is present.
    const auto expectAhead = [&](std::size_t reached) {
        if (!canPopulate) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (PresentBytes(p, kBytes) < reached + kWindow && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::size_t present = PresentBytes(p, kBytes);
        EXPECT_GE(present, reached + kWindow) << reached;
        EXPECT_LE(present, reached + kWindow + kSlack) << reached;
    };
    {
        PagesAhead ahead(p, kBytes, kWindow);
        expectAhead(0);
        // The writer fills 20 MiB, a pattern the helper must not disturb.
        for (std::size_t at = 0; at < 20 * kMiB; at += kMiB) {
            for (std::size_t i = at; i < at + kMiB; i += 64) bytes[i] = static_cast<unsigned char>(i >> 6 | 1);
            ahead.Reached(at + kMiB);
        }
        expectAhead(20 * kMiB);
    }
    bool intact = true;
    for (std::size_t i = 0; i < 20 * kMiB; i += 64) intact &= bytes[i] == static_cast<unsigned char>(i >> 6 | 1);
    EXPECT_TRUE(intact);
    ReleaseMemory(p, kBytes);
}

// A mapping of less than four windows, or none, has no helper, nor has a writer kept to one
// processor: nothing goes present.
TEST(PagesAhead, LeavesSmallMappingsAndSingleProcessorsToTheWriter) {
    constexpr std::size_t kBytes = 8u << 20;
    void* p = ReserveSparseMemory(kBytes);
    ASSERT_NE(p, nullptr);
    {
        const PagesAhead small(p, kBytes, kBytes / 2);
        const PagesAhead none(nullptr, kBytes, 1u << 20);
        OnOwnThread([p] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(CurrentProcessor(), &one);
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            const PagesAhead alone(p, kBytes, 1u << 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    }
    EXPECT_EQ(PresentBytes(p, kBytes), 0u);
    ReleaseMemory(p, kBytes);
}

}  // namespace
}  // namespace ae
