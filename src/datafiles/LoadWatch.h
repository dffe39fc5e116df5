#pragma once
// A load that other threads read as it goes: the loader publishes how many entries of its
// store are filled, and a follower takes each new run of them while it is still in the cache.
// A failed load waits until no follower is inside a run before the store is freed. A follower
// looks again after a short sleep rather than being woken by the loader: the scheduler puts a
// thread woken by another on the waker's processor, where it would slow the load.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <thread>

#include "datafiles/LMShortHit.h"

namespace ae {

class LoadWatch {
public:
    // The loader's side, in this order: the store is in place, entries [0, n) are filled
    // (n never falls), the load has ended with `count` entries.
    void Start(const LMShortHit* records) {
        records_ = records;
        Publish(kRunning);
    }
    void Filled(std::size_t n) { Publish(kRunning | n); }
    // After a failure the store may be freed as soon as this returns.
    void End(bool ok, std::size_t count = 0) {
        if (ok) return Publish(kLoaded | count);
        const std::unique_lock lock(reading_);
        Publish(kFailed);
    }

    // The follower's side: run(records) for each run of filled entries, in order, at most
    // `most` at a time, until the load has ended; true when it loaded and every entry was
    // taken.
    template <class Run>
    bool Follow(Run&& run, std::size_t most = std::size_t{1} << 16) const {
        for (std::size_t from = 0;;) {
            const std::uint64_t w = word_.load(std::memory_order_acquire);
            const std::uint64_t state = w & kStateMask;
            const auto filled = static_cast<std::size_t>(w & ~kStateMask);
            if (state == kFailed) return false;
            if (state == kLoaded && from >= filled) return true;
            if (state == kWaiting || filled <= from) {
                std::this_thread::sleep_for(kLookAgain);
                continue;
            }
            const std::shared_lock lock(reading_);
            if ((word_.load(std::memory_order_acquire) & kStateMask) == kFailed) return false;
            const std::size_t to = std::min(filled, from + most);
            run(std::span<const LMShortHit>(records_ + from, to - from));
            from = to;
        }
    }

private:
    // The filled entries in the low bits of one word, the state in its top two.
    static constexpr std::chrono::microseconds kLookAgain{200};  // a run of about 10000 records
    static constexpr std::uint64_t kWaiting = 0, kRunning = std::uint64_t{1} << 62, kLoaded = std::uint64_t{2} << 62,
                                   kFailed = std::uint64_t{3} << 62, kStateMask = std::uint64_t{3} << 62;

    void Publish(std::uint64_t w) { word_.store(w, std::memory_order_release); }

    const LMShortHit* records_ = nullptr;
    std::atomic<std::uint64_t> word_{kWaiting};
    mutable std::shared_mutex reading_;
};

}  // namespace ae
