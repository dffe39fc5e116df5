#pragma once
// Statistics of the framed hits: one set per frame slot, one channel statistic per enabled
// channel of each set, each with its amplitude distribution, parameter ranges, MONPAC+,
// Local/Dynamic and pressure-hold accumulators; and the five tables that show them.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>

#include "datafiles/LMShortHit.h"
#include "evaluation/ALocDyn.h"
#include "evaluation/AMonpac.h"
#include "evaluation/ATestSetup.h"
#include "selection/TFrame.h"

namespace ae {

// Minimum, maximum and total of one parameter. The minimum is the smallest non-zero value
// (0 while there is none): a 0 taken as the minimum would let the next value replace it, so
// 5, 0, 9 would give 9. The total is 64-bit: a 32-bit total wraps on long tests.
struct RangeAcc {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    std::uint64_t total = 0;

    void Add(std::uint32_t v) {
        // v - 1 < min - 1 in unsigned arithmetic: never for v = 0, always while min is 0.
        min = v - 1u < min - 1u ? v : min;
        max = v > max ? v : max;
        total += v;
    }
};

// Amplitude distribution thresholds, dB (strictly above).
inline constexpr std::array<std::uint32_t, 7> kAmpThresholds{50, 55, 60, 65, 70, 80, 90};

enum RangeIndex { kRangeAmplitude, kRangeEnergy, kRangeCounts, kRangeDuration, kRangeRiseTime,
                  kRangeFrequency, kRangeCount };

// Frequency in kHz for the statistics: a duration of 0 is taken as 1 µs.
inline std::uint32_t StatFrequency(const LMShortHit& hit) {
    const std::uint32_t d = hit.duration == 0 ? 1u : hit.duration;
    return std::uint32_t{hit.counts} * 1000u / d;  // at most 65,535,000
}

class AChanStat {
public:
    // The hold windows are the setup's unless a shared copy of them is given.
    AChanStat(int chan, int set, const ATestSetup& setup,
              std::shared_ptr<const AHoldsStat::Windows> holdWindows = nullptr);
    void AddHit(const LMShortHit& hit);

    int channel;
    std::uint32_t hitCount = 0;
    int setIndex;
    std::array<std::uint32_t, kAmpThresholds.size()> ampDistr{};
    std::array<RangeAcc, kRangeCount> ranges{};
    AMonpac monpac;
    ALocDyn locDyn;
    AHoldsStat holds;
};

class ASetStat {
public:
    explicit ASetStat(int slot) : slotIndex(slot) {}
    AChanStat* Channel(int channel) const {
        return channel >= 1 && channel <= kMaxChannel ? chans[static_cast<std::size_t>(channel - 1)].get()
                                                      : nullptr;
    }

    int slotIndex;
    std::array<std::unique_ptr<AChanStat>, kMaxChannel> chans{};
};

class ATestStat {
public:
    // The setup is copied: later edits do not change this computation.
    ATestStat(const ATestSetup& setup, const ChannelMask& enabled);

    // One set per bit of the existing-frames mask.
    void CreateSets(std::uint8_t framesMask);
    // In every set, a channel statistic for the channel when it is enabled.
    void CreateChannel(int channel);
    // Counts the hit once in each set whose frame holds it.
    void AddHit(const LMShortHit& hit);

    const ASetStat* Set(int slot) const {
        return slot >= 0 && slot < kFrameSlots ? sets_[static_cast<std::size_t>(slot)].get() : nullptr;
    }
    const AChanStat* Chan(int slot, int channel) const {
        const ASetStat* s = Set(slot);
        return s ? s->Channel(channel) : nullptr;
    }
    const ATestSetup& Setup() const { return setup_; }

    void WriteAmplitudeTable(std::ostream& out) const;
    void WriteStatisticTable(std::ostream& out) const;
    // Also evaluates the zone of every channel with enough events.
    void WriteMonpacTable(std::ostream& out);
    void WriteLocDynTable(std::ostream& out) const;
    void WriteHoldsTable(std::ostream& out) const;

private:
    ATestSetup setup_;
    std::shared_ptr<const AHoldsStat::Windows> holdWindows_;
    ChannelMask enabled_;
    std::array<std::unique_ptr<ASetStat>, kFrameSlots> sets_{};
};

// The records in file order: hits that are framed and not deleted go to AddHit; with event
// view on, only the first hits of the events among them. Nothing is computed without frames.
// Hits out of time order in event view stop the computation with ELMData(kTimeBackwards).
// Large data sets are shared out by channel among up to `threads` threads (0: as many as
// pay); the figures are the same for any number.
void ComputeStatistics(ATestStat& stat, std::span<const LMShortHit> records, std::uint8_t framesMask,
                       bool eventView, unsigned threads = 0);

}  // namespace ae
