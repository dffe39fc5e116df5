#include "evaluation/ATestStat.h"

#include <cstdio>
#include <ostream>
#include <string>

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

AChanStat::AChanStat(int chan, int set, const ATestSetup& setup,
                     std::shared_ptr<const AHoldsStat::Windows> holdWindows)
    : channel(chan), setIndex(set), monpac(setup), locDyn(setup.ldExponent),
      holds(holdWindows ? std::move(holdWindows) : AHoldsStat::HoldWindows(setup), setup.evalThreshold) {}

void AChanStat::AddHit(const LMShortHit& hit) {
    ++hitCount;
    const std::uint32_t a = hit.amplitude;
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

ATestStat::ATestStat(const ATestSetup& setup, const ChannelMask& enabled)
    : setup_(setup), holdWindows_(AHoldsStat::HoldWindows(setup_)), enabled_(enabled) {}

void ATestStat::CreateSets(std::uint8_t framesMask) {
    for (int i = 0; i < kFrameSlots; ++i)
        if ((framesMask >> i & 1u) && !sets_[static_cast<std::size_t>(i)])
            sets_[static_cast<std::size_t>(i)] = std::make_unique<ASetStat>(i);
}

void ATestStat::CreateChannel(int channel) {
    if (!enabled_.Has(channel)) return;
    for (auto& set : sets_) {
        if (!set) continue;
        auto& slot = set->chans[static_cast<std::size_t>(channel - 1)];
        if (!slot) slot = std::make_unique<AChanStat>(channel, set->slotIndex, setup_, holdWindows_);
    }
}

void ATestStat::AddHit(const LMShortHit& hit) {
    if (hit.channel < 1 || hit.channel > kMaxChannel) return;
    const std::size_t c = hit.channel - 1u;
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        if (!(hit.frames >> i & 1u) || !sets_[i]) continue;
        // Channels not enabled have no statistic.
        if (AChanStat* chan = sets_[i]->chans[c].get()) chan->AddHit(hit);
    }
}

void ComputeStatistics(ATestStat& stat, std::span<const LMShortHit> records, std::uint8_t framesMask,
                       bool eventView) {
    if (records.empty() || framesMask == 0) return;
    EventScan scan(stat.Setup().mpt, stat.Setup().lockout);
    stat.CreateSets(framesMask);
    for (int c = 1; c <= kMaxChannel; ++c) stat.CreateChannel(c);
    for (const LMShortHit& hit : records) {
        if (!hit.IsHit() || hit.IsDeleted() || hit.frames == 0) continue;
        if (eventView && scan.Next(hit) != kFirstHit) continue;
        stat.AddHit(hit);
    }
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
            if (m.events == 0) {
                out << "\t-\t-\t-\t-";
            } else if (m.events < kMonpacMinEvents) {
                out << "\tN/A\tN/A\tN/A\tN/A";
            } else {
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
        for (std::size_t i = 0; i < ch.holds.HoldCount(); ++i) Count(out, ch.holds.Count(i));
        out << '\n';
    });
    out << kLegendUC;
}

}  // namespace ae
