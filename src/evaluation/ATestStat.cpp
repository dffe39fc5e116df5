/*
 * Turns hit records into per-channel figures and prints them as tab-separated tables.
 * ComputeStatistics creates the sets and channels, decides which records count and passes those to
 * ATestStat::AddHit, which hands each hit to the channel statistic of the sets whose frame holds
 * it. Sets and channels must exist first, since a hit without them is dropped. Workers share one
 * ATestStat without locks because a channel is fed by one worker only. The table writers run
 * afterwards on the finished figures, and WriteMonpacTable also evaluates zones.
 */
#include "evaluation/ATestStat.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "base/ParallelRuns.h"
#include "selection/EventScan.h"

namespace ae {

namespace {

// A count or integer figure; 0 prints as "-".
void Count(std::ostream& out, std::uint64_t v) {
    out << '\t';
    if (v == 0)
        out << '-';
    else
        out << v;
}

// Formats in its own buffer, so the stream's precision and flags stay as they are for the figures
// that follow.
void Fixed(std::ostream& out, double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    out << '\t' << buf;
}

// Channel rows of every set, in slot and channel order, each under its set line.
template <class Row>
void ForEachRow(const std::array<std::unique_ptr<ASetStat>, kFrameSlots>& sets, std::ostream& out,
                Row row) {
    for (const auto& set : sets) {
        if (!set) continue;
        out << "Set " << set->slotIndex + 1 << '\n';
        for (const auto& chan : set->chans)
            if (chan) row(*chan);
    }
}

constexpr const char* kLegendUC = "U/C - Under construction\n";

}  // namespace

// Without shared windows the channel builds its own from the setup; ATestStat passes one read-only
// copy to all its channels.
AChanStat::AChanStat(int chan, int set, const ATestSetup& setup,
                     std::shared_ptr<const AHoldsStat::Windows> holdWindows)
    : channel(chan), setIndex(set), monpac(setup), locDyn(setup.ldExponent),
      holds(holdWindows ? std::move(holdWindows) : AHoldsStat::HoldWindows(setup), setup.evalThreshold) {}

void AChanStat::AddHit(const LMShortHit& hit) {
    ++hitCount;
    const std::uint32_t a = hit.amplitude;
    // The columns are cumulative, not bands: 66 dB adds one to >50, >55, >60 and >65, while
    // exactly 65 dB stops at >60.
    for (std::size_t i = 0; i < kAmpThresholds.size(); ++i) ampDistr[i] += a > kAmpThresholds[i] ? 1u : 0u;
    ranges[kRangeAmplitude].Add(a);
    ranges[kRangeEnergy].Add(hit.energy);
    ranges[kRangeCounts].Add(hit.counts);
    ranges[kRangeDuration].Add(hit.duration);
    ranges[kRangeRiseTime].Add(hit.riseTime);
    ranges[kRangeFrequency].Add(StatFrequency(hit));
    monpac.AddHit(hit);
    locDyn.AddHit(hit);
    holds.AddHit(hit);
}

// The windows are built from the copy setup_, so setup_ must stay declared before holdWindows_, as
// members are initialised in declaration order.
ATestStat::ATestStat(const ATestSetup& setup, const ChannelMask& enabled)
    : setup_(setup), holdWindows_(AHoldsStat::HoldWindows(setup_)), enabled_(enabled) {}

// Mask 5 creates slots 0 and 2. A set that already exists is kept with its figures.
void ATestStat::CreateSets(std::uint8_t framesMask) {
    for (int i = 0; i < kFrameSlots; ++i)
        if ((framesMask >> i & 1u) && !sets_[static_cast<std::size_t>(i)])
            sets_[static_cast<std::size_t>(i)] = std::make_unique<ASetStat>(i);
}

// Reaches only the sets that exist now, so CreateSets has to run first. The channel must lie in 1
// to kMaxChannel, because it is used as an index less one.
void ATestStat::CreateChannel(int channel) {
    if (!enabled_.Has(channel)) return;
    for (auto& set : sets_) {
        if (!set) continue;
        auto& slot = set->chans[static_cast<std::size_t>(channel - 1)];
        if (!slot) slot = std::make_unique<AChanStat>(channel, set->slotIndex, setup_, holdWindows_);
    }
}

void ATestStat::AddHit(const LMShortHit& hit) {
    // Channel 0 has to go before the subtraction below, which would wrap to a huge index.
    if (hit.channel < 1 || hit.channel > kMaxChannel) return;
    const std::size_t c = hit.channel - 1u;
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        // A hit with frames 3 is counted in slots 0 and 1, once in each. Only the channel's own
        // statistic is written, which lets workers call this at once for different channels.
        if (!(hit.frames >> i & 1u) || !sets_[i]) continue;
        // Channels not enabled have no statistic.
        if (AChanStat* chan = sets_[i]->chans[c].get()) chan->AddHit(hit);
    }
}

namespace {

// Below this many hits to add, one pass on the calling thread is quicker than starting more.
constexpr std::size_t kHitsPerWorker = 250'000;
// Limits only the number of workers chosen here; a caller's own number is not held to it.
constexpr unsigned kMaxWorkers = 8;
constexpr std::size_t kSamples = 1u << 16;

bool Counted(const LMShortHit& hit) { return hit.IsHit() && !hit.IsDeleted() && hit.frames != 0; }

}  // namespace

void ComputeStatistics(ATestStat& stat, std::span<const LMShortHit> records, std::uint8_t framesMask,
                       bool eventView, unsigned threads) {
    if (records.empty() || framesMask == 0) return;
    stat.CreateSets(framesMask);
    for (int c = 1; c <= kMaxChannel; ++c) stat.CreateChannel(c);

    // With event view on only the first hits of the framed hits count; the scan runs over
    // all of them first, so that the channels can then be fed apart.
    std::vector<std::uint8_t> firstHit;
    if (eventView) {
        // One scan sees the counted hits of all channels in file order. If it throws, no hit has
        // yet been added to stat.
        EventScan scan(stat.Setup().mpt, stat.Setup().lockout);
        firstHit.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            if (Counted(records[i])) firstHit[i] = scan.Next(records[i]) == kFirstHit;
    }
    const auto counts = [&](std::size_t i) { return eventView ? firstHit[i] != 0 : Counted(records[i]); };

    // Work of each channel, its hits times the sets they go to, estimated from an even
    // sample of the records.
    const std::size_t step = records.size() / kSamples + 1;
    // A million records give a step of 16 and 62,500 samples; below 65,536 records the step is 1
    // and the estimate is exact.
    std::array<std::uint64_t, 256> work{};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < records.size(); i += step) {
        if (!counts(i)) continue;
        const unsigned n = static_cast<unsigned>(std::popcount(static_cast<unsigned>(records[i].frames & framesMask)));
        // Only the proportions between channels matter here, so work stays unscaled, while total
        // is multiplied by the step to be comparable with kHitsPerWorker.
        work[records[i].channel] += n;
        total += n * step;
    }
    const unsigned busy = static_cast<unsigned>(std::count_if(work.begin(), work.end(), [](auto w) { return w != 0; }));
    // An estimated total of 1,000,000 asks for 4 workers; 200,000 divides to 0 and is raised to 1.
    if (threads == 0)
        threads = std::min(ParallelWidth(kMaxWorkers),
                           static_cast<unsigned>(std::max<std::uint64_t>(1, total / kHitsPerWorker)));
    // More workers than busy channels would stand idle. With at most 256 busy channels a worker's
    // index also fits the 8-bit owner entries, and the lower bound covers a sample that found no
    // work.
    threads = std::max(1u, std::min(threads, busy));

    if (threads == 1) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (counts(i)) stat.AddHit(records[i]);
        return;
    }
    // Each channel's statistic belongs to one worker, which feeds it its hits in file order:
    // every accumulator, floating sums too, sees exactly what one pass would give it. The
    // channels go, busiest first, to the worker with the least work so far; channels the
    // sample missed stay with the first.
    std::array<std::uint8_t, 256> owner{};
    std::vector<std::uint64_t> load(threads, 0);
    std::array<std::uint8_t, 256> byWork{};
    for (std::size_t c = 0; c < byWork.size(); ++c) byWork[c] = static_cast<std::uint8_t>(c);
    // The stable sort keeps equal channels in number order. With work 9, 7, 5, 4 and two workers,
    // the first gets 9 and 4, the second 7 and 5: loads of 13 and 12.
    std::stable_sort(byWork.begin(), byWork.end(), [&](auto a, auto b) { return work[a] > work[b]; });
    for (const std::uint8_t c : byWork) {
        // The order is descending, so all remaining channels have no sampled work either and keep
        // owner 0.
        if (work[c] == 0) break;
        const auto least = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        owner[c] = static_cast<std::uint8_t>(least);
        load[least] += work[c];
    }
    // Every worker walks all the records and skips those of other owners; records, firstHit and
    // owner are only read here.
    RunInParallel(threads, [&](std::size_t me) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (owner[records[i].channel] == me && counts(i)) stat.AddHit(records[i]);
    }, threads);
}

void ATestStat::WriteAmplitudeTable(std::ostream& out) const {
    out << "Chan\tTotal";
    for (auto t : kAmpThresholds) out << "\t>" << t;
    out << '\n';
    ForEachRow(sets_, out, [&out](const AChanStat& ch) {
        out << ch.channel;
        Count(out, ch.hitCount);
        for (auto n : ch.ampDistr) Count(out, n);
        out << '\n';
    });
}

void ATestStat::WriteStatisticTable(std::ostream& out) const {
    static constexpr const char* kNames[kRangeCount] = {"Amplitude", "Energy",   "Counts",
                                                        "Duration",  "RiseTime", "Frequency"};
    out << "Chan\tMin\tMax\tTotal\tAverage\n";
    for (const auto& set : sets_) {
        if (!set) continue;
        out << "Set " << set->slotIndex + 1 << '\n';
        for (int p = 0; p < kRangeCount; ++p) {
            out << kNames[p] << '\n';
            for (const auto& ch : set->chans) {
                if (!ch) continue;
                const RangeAcc& r = ch->ranges[static_cast<std::size_t>(p)];
                out << ch->channel;
                Count(out, r.min);
                Count(out, r.max);
                Count(out, r.total);
                // Guards the division. A channel with hits whose values are all 0 shows "-" for
                // minimum, maximum and total, but 0.0 as its average.
                if (ch->hitCount == 0)
                    out << "\t-";
                else
                    Fixed(out, static_cast<double>(r.total) / ch->hitCount, 1);
                out << '\n';
            }
        }
    }
}

void ATestStat::WriteMonpacTable(std::ostream& out) {
    out << "Chan\tEvents\tA>" << setup_.hiAmpLevel << "\tTotDur\tCorrDur\tSev.\tHist.\tHistTm\tZIP\n";
    for (auto& set : sets_) {
        if (!set) continue;
        out << "Set " << set->slotIndex + 1 << '\n';
        for (auto& ch : set->chans) {
            if (!ch) continue;
            AMonpac& m = ch->monpac;
            out << ch->channel;
            Count(out, m.events);
            Count(out, m.highAmpCount);
            Count(out, m.totalDuration);
            out << "\tU/C";  // corrected duration is not computed
            // Each branch fills the same four columns, Sev. to ZIP. The legend below spells the
            // event limit out as 10, so it has to change together with kMonpacMinEvents.
            if (m.events == 0) {
                out << "\t-\t-\t-\t-";
            } else if (m.events < kMonpacMinEvents) {
                out << "\tN/A\tN/A\tN/A\tN/A";
            } else {
                // Has to come before m.zone is read for the last column; it is why this writer is
                // not const.
                m.Zone();
                Fixed(out, m.severity.Maximum(), 1);
                Fixed(out, m.hist.Maximum(), 2);
                Fixed(out, static_cast<double>(m.hist.MaximumTime().Ticks()) / kTicksPerSecond, 2);
                out << '\t' << ZoneName(m.zone);
            }
            out << '\n';
        }
    }
    out << "N/A - < 10 events, Intensity analysis non applicable\n"
           "Mnr - Minor activity\n"
        << kLegendUC;
}

void ATestStat::WriteLocDynTable(std::ostream& out) const {
    out << "Chan\tEvents\t1stHitTm\tMaxW\tAveW\tMaxW/V\tMaxW/VTm\tAveW/V\tCls\n";
    ForEachRow(sets_, out, [&](const AChanStat& ch) {
        const ALocDyn& ld = ch.locDyn;
        out << ch.channel;
        // Eight dashes fill the columns after Chan, and the return ends only this row, not the
        // table. It also keeps the averages below from dividing by 0.
        if (ld.hitCount == 0) {
            out << "\t-\t-\t-\t-\t-\t-\t-\t-\n";
            return;
        }
        out << '\t' << ld.hitCount;
        Fixed(out, ld.firstTime, 1);
        Fixed(out, ld.maxW, 1);
        Fixed(out, ld.sumW / ld.hitCount, 1);
        Fixed(out, ld.maxWV, 1);
        Fixed(out, ld.maxWVTime, 1);
        Fixed(out, ld.sumWV / ld.hitCount, 1);
        out << '\t' << ld.Class(setup_.class1, setup_.class2, setup_.class3) << '\n';
    });
    out << kLegendUC;
}

void ATestStat::WriteHoldsTable(std::ostream& out) const {
    out << "Chan";
    for (const AHold& h : setup_.holds) Fixed(out, h.pressure, 2);
    out << '\n';
    ForEachRow(sets_, out, [&out](const AChanStat& ch) {
        out << ch.channel;
        // The headings come from setup_.holds and the cells from the channel's windows; the
        // columns match because both stem from the same setup copy.
        for (std::size_t i = 0; i < ch.holds.HoldCount(); ++i) Count(out, ch.holds.Count(i));
        out << '\n';
    });
    out << kLegendUC;
}

}  // namespace ae
