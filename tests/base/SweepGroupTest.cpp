// Split passes over the same items, alone and swept together by the members of a group: every
// item once for every pass, each range in order on one thread, the bounds agreed, the
// failures kept to their pass, and no member left waiting.
#include "base/SweepGroup.h"
#include "base/ThreadCrew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ae {
namespace {

// What one pass saw: the calls of each range in order and without gaps, the threads they ran on.
struct Seen {
    std::size_t items;
    std::vector<std::atomic<int>> hits;
    std::vector<std::size_t> next;  // per range: where its next call must start
    std::vector<std::thread::id> thread;
    RangeBounds bounds;
    std::atomic<bool> broken{false};

    explicit Seen(std::size_t n) : items(n), hits(n) {}

    SweepPass Pass(unsigned parts) {
        SweepPass p;
        p.items = items;
        p.parts = p.sweptParts = parts;
        p.prepare = [this](const RangeBounds& b) {
            bounds = b;
            next.assign(b.begin(), b.end() - 1);
            thread.assign(b.size() - 1, {});
            return true;
        };
        p.run = [this](std::size_t r, std::size_t from, std::size_t to) {
            if (from != next[r] || to > bounds[r + 1] || from > to) broken = true;
            if (next[r] != bounds[r] && thread[r] != std::this_thread::get_id()) broken = true;
            thread[r] = std::this_thread::get_id();
            next[r] = to;
            for (std::size_t i = from; i < to; ++i) ++hits[i];
        };
        return p;
    }
    void ExpectComplete() const {
        EXPECT_FALSE(broken.load());
        for (std::size_t r = 0; r + 1 < bounds.size(); ++r) EXPECT_EQ(next[r], bounds[r + 1]) << "range " << r;
        for (const std::atomic<int>& h : hits) ASSERT_EQ(h.load(), 1);
    }
};

// Bounds of its own: the even ones with every other inner bound dropped and the rest moved.
RangeBounds OwnBounds(const RangeBounds& even) {
    RangeBounds b{0};
    for (std::size_t k = 2; k + 1 < even.size(); k += 2) b.push_back(even[k] - 3);
    b.push_back(even.back());
    return b;
}

TEST(SweepRanges, AloneEveryItemOnceInItsRange) {
    Seen seen(1000);
    SweepPass p = seen.Pass(6);
    EXPECT_EQ(SweepRanges(p), EvenBounds(1000, 6));
    seen.ExpectComplete();

    Seen own(1000);
    p = own.Pass(6);
    p.adjust = OwnBounds;
    EXPECT_EQ(SweepRanges(p), OwnBounds(EvenBounds(1000, 6)));
    own.ExpectComplete();

    p.prepare = [](const RangeBounds&) { return false; };
    p.run = [](std::size_t, std::size_t, std::size_t) { FAIL() << "a refused pass runs"; };
    EXPECT_TRUE(SweepRanges(p).empty());

    // The lowest failed range is rethrown, after every range has run.
    std::vector<std::atomic<int>> ranges(8);
    p = SweepPass{};
    p.items = 80, p.parts = 8;
    p.run = [&](std::size_t r, std::size_t, std::size_t) {
        ++ranges[r];
        if (r == 2 || r == 6) throw std::runtime_error(std::to_string(r));
    };
    try {
        SweepRanges(p);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "2");
    }
    for (const std::atomic<int>& r : ranges) EXPECT_EQ(r.load(), 1);
}

// The members' first passes share one sweep: the bounds of the one with its own, each range
// of all of them on one thread.
TEST(SweepGroup, MembersShareOneSweep) {
    constexpr std::size_t kMembers = 4, kItems = 5003;
    std::vector<std::unique_ptr<Seen>> seen;
    for (std::size_t m = 0; m < kMembers; ++m) seen.push_back(std::make_unique<Seen>(kItems));
    std::vector<RangeBounds> got(kMembers);
    RunSweepingTogether(kMembers, 100, [&](std::size_t m) {
        SweepPass p = seen[m]->Pass(7);
        if (m == 2) p.adjust = OwnBounds;
        got[m] = SweepRanges(p);
    });
    const RangeBounds own = OwnBounds(EvenBounds(kItems, 7));
    for (std::size_t m = 0; m < kMembers; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(got[m], own);
        seen[m]->ExpectComplete();
        EXPECT_EQ(seen[m]->thread, seen[0]->thread);
    }
}

// In a sweep, members that do not fit run alone and a failure stays with its pass. Two
// members bring the same bounds of their own: whichever comes first sets them for the sweep,
// the other runs alone with them.
TEST(SweepGroup, MembersThatDoNotFitRunAlone) {
    constexpr std::size_t kItems = 2000;
    enum Kind { kSwept, kOtherParts, kOwn, kFailsInRange };
    const std::vector<Kind> kinds{kSwept, kOtherParts, kOwn, kSwept, kFailsInRange, kOwn};
    const RangeBounds even = EvenBounds(kItems, 5), own = OwnBounds(even);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<Seen>> seen;
        for (std::size_t m = 0; m < kinds.size(); ++m) seen.push_back(std::make_unique<Seen>(kItems));
        std::vector<RangeBounds> got(kinds.size());
        std::vector<std::string> failure(kinds.size());
        RunSweepingTogether(kinds.size(), 64, [&](std::size_t m) {
            SweepPass p = seen[m]->Pass(5);
            p.parts = 4;
            if (kinds[m] == kOtherParts) p.sweptParts = 3;
            if (kinds[m] == kOwn) p.adjust = OwnBounds;
            if (kinds[m] == kFailsInRange) {
                p.run = [run = p.run](std::size_t r, std::size_t from, std::size_t to) {
                    if (r == 1) throw std::runtime_error("range 1");
                    run(r, from, to);
                };
            }
            try {
                got[m] = SweepRanges(p);
            } catch (const std::runtime_error& e) {
                failure[m] = e.what();
            }
            // A later pass of a member runs alone.
            Seen again(kItems);
            EXPECT_EQ(SweepRanges(again.Pass(5)), even);
            again.ExpectComplete();
        });
        int leads = 0;
        for (std::size_t m = 0; m < kinds.size(); ++m) {
            SCOPED_TRACE(std::to_string(round) + " member " + std::to_string(m));
            if (kinds[m] == kFailsInRange) {
                EXPECT_EQ(failure[m], "range 1");
                for (std::size_t i = 0; i < kItems; ++i)
                    ASSERT_EQ(seen[m]->hits[i].load(), i >= own[1] && i < own[2] ? 0 : 1) << i;
                continue;
            }
            EXPECT_TRUE(failure[m].empty());
            if (kinds[m] == kSwept) {
                EXPECT_EQ(got[m], own);
            } else if (kinds[m] == kOtherParts) {
                EXPECT_EQ(got[m], EvenBounds(kItems, 4));  // alone
            } else if (got[m] == own) {
                ++leads;
            } else {
                EXPECT_EQ(got[m], OwnBounds(EvenBounds(kItems, 4)));
            }
            seen[m]->ExpectComplete();
        }
        EXPECT_EQ(leads, 1);
    }
}

// A member that leaves first calls the sweep off: every pass runs alone, with its alone
// parts, and nobody waits for the sweep. A job that fails or has no pass leaves; so does one
// whose first pass does not split.
TEST(SweepGroup, MemberLeavingCallsTheSweepOff) {
    constexpr std::size_t kItems = 1500;
    enum Kind { kSwept, kNoPass, kSerialFirst, kThrowsBefore };
    for (const Kind leaver : {kNoPass, kSerialFirst, kThrowsBefore}) {
        for (int round = 0; round < 10; ++round) {
            const std::vector<Kind> kinds{kSwept, kSwept, leaver, kSwept};
            std::vector<std::unique_ptr<Seen>> seen;
            for (std::size_t m = 0; m < kinds.size(); ++m) seen.push_back(std::make_unique<Seen>(kItems));
            std::vector<RangeBounds> got(kinds.size());
            auto job = [&](std::size_t m) {
                if (kinds[m] == kNoPass) return;
                if (kinds[m] == kThrowsBefore) throw std::runtime_error("before");
                if (kinds[m] == kSerialFirst) {
                    Seen serial(kItems);
                    EXPECT_EQ(SweepRanges(serial.Pass(1)), EvenBounds(kItems, 1));
                    serial.ExpectComplete();
                }
                SweepPass p = seen[m]->Pass(6);
                p.parts = 3;
                got[m] = SweepRanges(p);
            };
            if (leaver == kThrowsBefore) {
                EXPECT_THROW(RunSweepingTogether(kinds.size(), 32, job), std::runtime_error);
            } else {
                RunSweepingTogether(kinds.size(), 32, job);
            }
            for (std::size_t m = 0; m < kinds.size(); ++m) {
                if (kinds[m] != kSwept && kinds[m] != kSerialFirst) continue;
                SCOPED_TRACE(std::to_string(leaver) + " member " + std::to_string(m));
                EXPECT_EQ(got[m], EvenBounds(kItems, 3));
                seen[m]->ExpectComplete();
            }
        }
    }
}

// Bounds of one range would leave the sweep one thread: their pass runs alone, and the others
// are swept over the even bounds.
TEST(SweepGroup, OwnBoundsOfOneRangeRunAlone) {
    constexpr std::size_t kItems = 3000;
    std::vector<std::unique_ptr<Seen>> seen;
    for (int m = 0; m < 3; ++m) seen.push_back(std::make_unique<Seen>(kItems));
    std::vector<RangeBounds> got(3);
    RunSweepingTogether(3, 50, [&](std::size_t m) {
        SweepPass p = seen[m]->Pass(4);
        if (m == 1) p.adjust = [](const RangeBounds& b) { return RangeBounds{0, b.back()}; };
        got[m] = SweepRanges(p);
    });
    EXPECT_EQ(got[0], EvenBounds(kItems, 4));
    EXPECT_EQ(got[1], (RangeBounds{0, kItems}));
    EXPECT_EQ(got[2], EvenBounds(kItems, 4));
    for (const auto& s : seen) s->ExpectComplete();
}


// A crew's threads are set up once and take the jobs after the first, drawing after drawing;
// a crew at other work leaves the jobs to threads of their own.
TEST(ThreadCrew, TakesTheJobsAfterTheFirst) {
    std::mutex m;
    std::set<std::thread::id> crewThreads;
    {
        ThreadCrew crew(3, [&] {
            const std::lock_guard lock(m);
            crewThreads.insert(std::this_thread::get_id());
        });
        ASSERT_EQ(crew.Size(), 3u);
        for (int round = 0; round < 3; ++round) {
            constexpr std::size_t kItems = 900;
            std::vector<std::unique_ptr<Seen>> seen;
            for (int j = 0; j < 5; ++j) seen.push_back(std::make_unique<Seen>(kItems));
            std::vector<std::thread::id> ran(5);
            RunSweepingTogether(5, 10, [&](std::size_t j) {
                ran[j] = std::this_thread::get_id();
                SweepRanges(seen[j]->Pass(4));
            }, &crew);
            const std::lock_guard lock(m);
            EXPECT_EQ(crewThreads.size(), 3u);  // set up once each
            EXPECT_EQ(ran[0], std::this_thread::get_id());
            for (std::size_t j = 1; j < 4; ++j) EXPECT_TRUE(crewThreads.count(ran[j])) << j;
            EXPECT_FALSE(crewThreads.count(ran[4]));
            for (std::size_t j = 0; j < 5; ++j) {
                seen[j]->ExpectComplete();
                EXPECT_EQ(seen[j]->thread, seen[0]->thread);  // swept together
            }
        }
        // Busy: the jobs go to threads of their own.
        std::atomic<bool> release{false};
        ASSERT_TRUE(crew.Start(1, [&](std::size_t) {
            while (!release) std::this_thread::yield();
        }));
        EXPECT_FALSE(crew.Start(1, [](std::size_t) {}));
        std::vector<std::thread::id> ran(3);
        RunSweepingTogether(3, 10, [&](std::size_t j) { ran[j] = std::this_thread::get_id(); }, &crew);
        {
            const std::lock_guard lock(m);
            for (std::size_t j = 1; j < 3; ++j) EXPECT_FALSE(crewThreads.count(ran[j]));
        }
        release = true;
        crew.Wait();
    }  // the crew ends and joins its threads
}

}  // namespace
}  // namespace ae
