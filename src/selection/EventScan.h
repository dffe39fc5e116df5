#pragma once
// Classification of time-ordered hits into events: a first hit opens an event, hits within
// the maximum propagation time (MPT) of it are second hits, hits after that but within the
// lockout time are locked out. Times are compared in whole 0.25 µs ticks.
#include <cstdint>
#include <string>

#include "datafiles/AWDiskFile.h"
#include "datafiles/AETime.h"
#include "datafiles/LMShortHit.h"

namespace ae {

enum EventClass : int {
    kFirstHit = 0,
    kSecondHit = 1,
    kLockedOutHit = 2,
};

// MPT and lockout in ticks (µs × 4, exact).
struct EventWindow {
    std::uint64_t mptTicks = 5000 * kTicksPerMicrosecond;
    std::uint64_t lockoutTicks = 20000 * kTicksPerMicrosecond;

    static constexpr EventWindow FromMicroseconds(std::uint32_t mptUs, std::uint32_t lockoutUs) {
        return EventWindow{std::uint64_t{mptUs} * kTicksPerMicrosecond,
                           std::uint64_t{lockoutUs} * kTicksPerMicrosecond};
    }
};

// One scan over the hits of one pass, driven by the consumer's own loop: Reset at the start
// of the pass, Next once per hit in file order. No table is built.
//
// A hit earlier than the current event's first hit stops the scan: Next throws
// ELMData(ELMData::kTimeBackwards, hit time); the time in seconds for the message is
// ELMData::time.Seconds().
class EventScan {
public:
    EventScan() = default;
    explicit EventScan(EventWindow window) { Reset(window); }
    EventScan(std::uint32_t mptUs, std::uint32_t lockoutUs) { Reset(mptUs, lockoutUs); }

    // Starts a scan: loads the window and sets the first-hit time to 0.
    void Reset(EventWindow window) {
        window_ = window;
        openAbove_ = window.mptTicks > window.lockoutTicks ? window.mptTicks : window.lockoutTicks;
        first_ = 0;
        delay_ = 0;
    }
    void Reset(std::uint32_t mptUs, std::uint32_t lockoutUs) {
        Reset(EventWindow::FromMicroseconds(mptUs, lockoutUs));
    }

    EventClass Next(const LMShortHit& hit) { return Next(hit.time); }
    EventClass Next(AETime time) { return NextTicks(time.Ticks()); }
    EventClass NextTicks(std::uint64_t t) {
        if (t < first_) [[unlikely]]
            ElmBackwards(t);
        // Branch-free: the classes of real data alternate unpredictably. Only the first-hit
        // time is carried from hit to hit.
        delay_ = t - first_;
        const bool second = delay_ <= window_.mptTicks;
        const bool opens = delay_ > openAbove_;
        first_ = opens ? t : first_;
        return static_cast<EventClass>(int{second} | int{!second && !opens} << 1);
    }

    // For passes that walk every record without branching on the kind: classifies the hit
    // at t only when `counted`; true when it opens an event. Same errors as Next.
    bool OpensIf(bool counted, std::uint64_t t) {
        if (counted && t < first_) [[unlikely]]
            ElmBackwards(t);
        const std::uint64_t delay = t - first_;
        const bool opens = counted & (delay > openAbove_);
        delay_ = counted ? delay : delay_;
        first_ = opens ? t : first_;
        return opens;
    }

    // Delay of the last classified hit after its event's first hit, in ticks (for a first
    // hit: since the previous first hit).
    std::uint64_t DelayTicks() const { return delay_; }
    // The same in whole microseconds (truncated), as the data view lists it.
    std::uint64_t DelayMicroseconds() const { return delay_ / kTicksPerMicrosecond; }
    AETime FirstHitTime() const { return AETime::FromTicks(first_); }
    const EventWindow& Window() const { return window_; }

private:
    [[noreturn]] static void ElmBackwards(std::uint64_t t) {
        throw ELMData(ELMData::kTimeBackwards, AETime::FromTicks(t));
    }

    EventWindow window_{};
    std::uint64_t openAbove_ = 20000 * kTicksPerMicrosecond;  // delays above both bounds
    std::uint64_t first_ = 0;
    std::uint64_t delay_ = 0;
};

// The warning of a scan stopped by hits out of time order: the texts of "StrFileNoSortedAt",
// the time in seconds with 2 decimals, and "StrFileNoSortedAtSec".
std::string TimeOrderMessage(const ELMData& error);

}  // namespace ae
