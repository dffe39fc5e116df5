#include "base/SweepGroup.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <latch>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/ParallelRuns.h"
#include "base/ThreadCrew.h"

namespace ae {

RangeBounds EvenBounds(std::size_t items, unsigned parts) {
    parts = std::max(parts, 1u);
    RangeBounds b(parts + std::size_t{1});
    for (unsigned i = 0; i <= parts; ++i) b[i] = items * i / parts;
    return b;
}

namespace {

// Runs every range of `b` whole; the first failure (lowest range) rethrown after all.
void RunWhole(const SweepPass& pass, const RangeBounds& b) {
    RunInParallel(b.size() - 1, [&](std::size_t i) { pass.run(i, b[i], b[i + 1]); });
}

RangeBounds RunAlone(const SweepPass& pass) {
    RangeBounds b = EvenBounds(pass.items, pass.parts);
    if (pass.adjust) b = pass.adjust(b);
    if (pass.prepare && !pass.prepare(b)) return {};
    RunWhole(pass, b);
    return b;
}

// One member's pass in the group's sweep.
struct Share {
    const SweepPass* pass = nullptr;
    RangeBounds bounds;
    bool alone = false;  // not swept with the others: runs on its own
    bool runs = false;   // prepared, and in the sweep
    std::vector<std::exception_ptr> failed;  // per range
    std::exception_ptr error;                // of the preparation
};

class SweepGroup {
public:
    SweepGroup(std::size_t members, std::size_t chunk) : expected_(members), chunk_(std::max<std::size_t>(chunk, 1)) {}

    // Adds `s` to the sweep and returns once it is done, or false once `s` is to run alone.
    bool Join(Share& s) {
        std::unique_lock lock(mutex_);
        if (calledOff_) return false;
        shares_.push_back(&s);
        if (shares_.size() == expected_) Sweep(lock);
        else changed_.wait(lock, [&] { return s.alone || done_ || calledOff_; });
        return done_ && !s.alone;
    }

    // A member that leaves before the sweep calls it off: the others' passes run alone.
    void Leave() {
        const std::lock_guard lock(mutex_);
        if (started_) return;
        calledOff_ = true;
        changed_.notify_all();
    }

    // Jobs that are no members after all (no thread to be had), before any has come.
    void Shrink(std::size_t jobs) {
        const std::lock_guard lock(mutex_);
        expected_ -= jobs;
    }

private:
    // Called with the lock held, which the choice keeps: the members that wait read what it
    // marks.
    void Sweep(std::unique_lock<std::mutex>& lock) {
        started_ = true;
        const std::vector<Share*> swept = Choose(shares_);
        changed_.notify_all();  // those to run alone go now
        lock.unlock();
        Run(swept);
        lock.lock();
        done_ = true;
        changed_.notify_all();
    }

    // The passes swept together, prepared; the others are marked to run alone. The first pass
    // with bounds of its own sets the bounds of all.
    std::vector<Share*> Choose(const std::vector<Share*>& shares) {
        if (shares.empty()) return {};
        const auto first = std::find_if(shares.begin(), shares.end(), [](const Share* s) { return bool(s->pass->adjust); });
        Share* lead = first != shares.end() ? *first : shares.front();
        const SweepPass& lp = *lead->pass;
        std::vector<Share*> fit;
        for (Share* s : shares) {
            const SweepPass& p = *s->pass;
            s->alone = p.items != lp.items || p.sweptParts != lp.sweptParts || (p.adjust && s != lead);
            if (!s->alone) fit.push_back(s);
        }
        RangeBounds bounds = EvenBounds(lp.items, lp.sweptParts);
        if (!lead->alone && lp.adjust) {
            try {
                RangeBounds own = lp.adjust(bounds);
                // Bounds of one range would leave the others one thread: the lead runs alone.
                if (own.size() >= 3) bounds = std::move(own);
                else lead->alone = true;
            } catch (...) {
                lead->alone = true;  // its own run meets the failure again
            }
            if (lead->alone) std::erase(fit, lead);
        }
        std::vector<Share*> swept;
        for (Share* s : fit) {
            s->bounds = bounds;
            s->failed.assign(bounds.size() - 1, nullptr);
            try {
                s->runs = !s->pass->prepare || s->pass->prepare(bounds);
            } catch (...) {
                s->error = std::current_exception();
            }
            if (s->runs) swept.push_back(s);
        }
        return swept;
    }

    void Run(const std::vector<Share*>& swept) {
        if (swept.empty()) return;
        const RangeBounds& b = swept.front()->bounds;
        RunInParallel(b.size() - 1, [&](std::size_t i) {
            auto step = [&](std::size_t from, std::size_t to) {
                for (Share* s : swept) {
                    if (s->failed[i]) continue;
                    try {
                        s->pass->run(i, from, to);
                    } catch (...) {
                        s->failed[i] = std::current_exception();
                    }
                }
            };
            if (b[i] == b[i + 1]) step(b[i], b[i]);
            for (std::size_t from = b[i]; from < b[i + 1]; from += chunk_) step(from, std::min(b[i + 1], from + chunk_));
        });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Share*> shares_;
    std::size_t expected_, chunk_;
    bool started_ = false, done_ = false, calledOff_ = false;
};

// The group of the job this thread runs, until the member has swept or left.
thread_local SweepGroup* tGroup = nullptr;

}  // namespace

RangeBounds SweepRanges(const SweepPass& pass) {
    if (pass.sweptParts < 2) LeaveSweepGroup();
    SweepGroup* group = std::exchange(tGroup, nullptr);
    if (!group) return RunAlone(pass);
    Share s;
    s.pass = &pass;
    if (!group->Join(s)) return RunAlone(pass);
    if (s.error) std::rethrow_exception(s.error);
    for (const std::exception_ptr& e : s.failed)
        if (e) std::rethrow_exception(e);
    return s.runs ? s.bounds : RangeBounds{};
}

void LeaveSweepGroup() {
    if (SweepGroup* group = std::exchange(tGroup, nullptr)) group->Leave();
}

void RunSweepingTogether(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& job,
                         ThreadCrew* crew) {
    std::vector<std::exception_ptr> failed(count);
    auto plain = [&](std::size_t i) {
        try {
            job(i);
        } catch (...) {
            failed[i] = std::current_exception();
        }
    };
    if (count <= 1) {
        if (count == 1) plain(0);
    } else {
        SweepGroup group(count, chunk);
        auto member = [&](std::size_t i) {
            SweepGroup* const outer = std::exchange(tGroup, &group);
            plain(i);
            LeaveSweepGroup();
            tGroup = outer;
        };
        // The threads wait until all are started: a job without a thread of its own is no
        // member, and the group must not wait for it.
        std::latch started(1);
        std::size_t onCrew = crew ? std::min(count - 1, crew->Size()) : 0;
        if (onCrew > 0 && !crew->Start(onCrew, [&](std::size_t t) {
                started.wait();
                member(t + 1);
            }))
            onCrew = 0;
        std::vector<std::jthread> threads;
        threads.reserve(count - 1 - onCrew);
        for (std::size_t i = onCrew + 1; i < count; ++i) {
            try {
                threads.emplace_back([&, i] {
                    started.wait();
                    member(i);
                });
            } catch (const std::system_error&) {
                break;
            }
        }
        const std::size_t members = 1 + onCrew + threads.size();
        if (members < count) group.Shrink(count - members);
        started.count_down();
        member(0);
        for (std::size_t i = members; i < count; ++i) plain(i);
        threads.clear();
        if (onCrew > 0) crew->Wait();
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace ae
