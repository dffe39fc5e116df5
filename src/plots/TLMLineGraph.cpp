/*
 * Bins the hits of a data set along x, combines the y values falling in each bin, and paints the
 * result as polylines, staircases or bars with y labels. DrawData drives it: FillBins adds the
 * records to bins, finishes each curve and derives yMax and yScale, which BinHeight, DrawCurves
 * and the labels then read, so binning comes first. Large data sets are binned in ranges and
 * merged. FollowLoad can bin the records while they load and park the result in followed_, which
 * the next ComputeBins takes over if its key still matches.
 */
#include "plots/TLMLineGraph.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "base/SweepGroup.h"
#include "datafiles/LoadWatch.h"
#include "plots/HitFields.h"
#include "evaluation/ATestSetup.h"
#include "selection/EventScan.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"

namespace ae {
namespace {

// Appends a vertex; a vertex continuing a horizontal or vertical run replaces the run's end,
// so flat stretches of a curve cost one segment (the pixels drawn are the same).
void AddVertex(QPolygon& line, QPoint p) {
    const qsizetype n = line.size();
    // A staircase step between equal heights yields the same corner twice; the repeat is dropped
    // here.
    if (n >= 1 && line[n - 1] == p) return;
    if (n >= 2) {
        const QPoint a = line[n - 2], b = line[n - 1];
        // The product of the two steps turns negative when the run doubles back: x 3, 7, 5 on one
        // row gives 4 * -2, so 7 stays a vertex. Replacing it by 5 would lose the pixels from 5 to
        // 7.
        const bool horizontal = a.y() == b.y() && b.y() == p.y() && (b.x() - a.x()) * (p.x() - b.x()) >= 0;
        const bool vertical = a.x() == b.x() && b.x() == p.x() && (b.y() - a.y()) * (p.y() - b.y()) >= 0;
        if (horizontal || vertical) {
            line[n - 1] = p;
            return;
        }
    }
    line << p;
}

// The binning pass of axes that read fields, with no time window, event scan, conversion or
// log x axis: the mapping held in locals, the axis kinds and the sum type fixed per instance.
// A time axis takes the bin of each hit by runs of ticks.
template <int kSum, int kX, int kY>
void FieldBinPass(std::span<const LMShortHit> recs, TBin* out, const FieldAxis& xa, const FieldAxis& ya,
                  const bool* drawn, bool byChannel, double lo, double hi, double yLo, double minimum, double scale,
                  std::int64_t last, std::size_t stride) {
    const FieldAxis xf = xa, yf = ya;
    // Markers for x outside lo..hi, both distinct from the -1 of BinIndex. They keep the order of
    // x, lowest below lo and highest past hi, and both are dropped before a bin is addressed.
    constexpr std::int64_t kBelow = -2, kPast = std::numeric_limits<std::int64_t>::max();
    auto binOf = [&](double x) {
        // Written as negated comparisons so that an x that is not a number fails the first one and
        // is dropped.
        if (!(lo <= x)) return kBelow;
        if (!(x <= hi)) return kPast;
        return BinIndex(x, minimum, scale, last);  // -1 before bin 0
    };
    // Runs of ticks are used only with a positive scale, where the bin number never falls as time
    // grows; otherwise the bin is worked out for each hit.
    const bool byRuns = kX == kFieldSeconds && scale > 0;
    auto binOfTicks = [&](std::uint64_t ticks) { return binOf(xf.Seconds(ticks)); };
    TickRuns runs(xf.mask);
    TickRuns::Run run;
    // With one curve the hits come to a bin in long runs: the bin is held in registers until
    // a hit goes to another, not loaded and stored again for each hit (the same sums, in the
    // same order). By channel the bin changes at nearly every hit.
    auto pass = [&]<bool kOneCurve>() {
        TBin* held = nullptr;
        TBin sum;
        for (const LMShortHit& h : recs) {
            if (h.IsDeleted() || h.kind != kHit || !drawn[h.channel]) continue;
            std::int64_t bin;
            if (byRuns) {
                const std::uint64_t ticks = xf.Raw(h);
                // While ticks stay inside the current run its bin is reused, and the conversion to
                // seconds and the bin arithmetic are skipped. Leaving the run makes runs look up
                // the next one.
                if (!run.Has(ticks)) [[unlikely]]
                    run = runs.Find(ticks, static_cast<std::size_t>(&h - recs.data()), binOfTicks);
                bin = run.key;
            } else {
                bin = binOf(xf.Read<kX>(h));
            }
            if (bin < 0 || bin == kPast) continue;
            const double y = yf.Read<kY>(h);
            if (!(y >= yLo)) continue;
            // Channels count from 1 and curves from 0. FillBins leaves drawn[0] false, so channel
            // 0 never gets here and the subtraction cannot wrap.
            const std::size_t curve = kOneCurve ? 0u : h.channel - 1u;
            TBin* const b = out + (curve * stride + static_cast<std::size_t>(bin));
            if constexpr (kOneCurve) {
                // On a change of bin the old sum is stored before the new bin is loaded. Loading
                // from *b rather than starting at zero keeps what earlier hits or earlier calls
                // put there.
                if (b != held) [[unlikely]] {
                    if (held) *held = sum;
                    held = b;
                    sum = *b;
                }
                AddToBin<kSum>(sum, static_cast<float>(y));
            } else {
                AddToBin<kSum>(*b, static_cast<float>(y));
            }
        }
        // The last bin visited still lives only in sum, so its hits would be lost without this
        // store. held is null when no hit passed the tests.
        if (held) *held = sum;
    };
    if (byChannel) pass.template operator()<false>();
    else pass.template operator()<true>();
}

using FieldBinFn = void (*)(std::span<const LMShortHit>, TBin*, const FieldAxis&, const FieldAxis&, const bool*, bool,
                            double, double, double, double, double, std::int64_t, std::size_t);

// Last step of the choice of an instance: sum type, then x kind, then y kind, each turned from a
// run-time value into a template argument. That makes 5 * 3 * 3 = 45 instances of FieldBinPass.
template <int kSum, int kX>
FieldBinFn FieldBinFor(int yKind) {
    switch (yKind) {
        case kFieldSeconds: return &FieldBinPass<kSum, kX, kFieldSeconds>;
        case kFieldParametric: return &FieldBinPass<kSum, kX, kFieldParametric>;
        default: return &FieldBinPass<kSum, kX, kFieldWhole>;
    }
}

template <int kSum>
FieldBinFn FieldBinFor(int xKind, int yKind) {
    switch (xKind) {
        case kFieldSeconds: return FieldBinFor<kSum, kFieldSeconds>(yKind);
        case kFieldParametric: return FieldBinFor<kSum, kFieldParametric>(yKind);
        default: return FieldBinFor<kSum, kFieldWhole>(yKind);
    }
}

// What a binning pass of fields reads besides the records: bins worked out under one key are
// those of any pass under an equal one.
struct FieldBinKey {
    // Equality covers each field, so an input added to FieldBinPass needs a field here too, or
    // stale bins would be taken as current. The sum type has no field of its own: it is fixed by
    // the pass pointer. A bound that is not a number never compares equal, which just leads to a
    // new pass.
    FieldAxis x, y;
    std::array<bool, 256> drawn{};
    bool byChannel = false;
    double lo = 0, hi = 0, yLo = 0, minimum = 0, scale = 0;
    std::int64_t last = 0;
    std::size_t stride = 0, used = 0;
    FieldBinFn pass = nullptr;
    bool operator==(const FieldBinKey&) const = default;
};

// Entry point of the choice; a sum type outside the four named ones is binned as kSumIgnore.
FieldBinFn FieldBinFor(int sumType, int xKind, int yKind) {
    switch (sumType) {
        case kSumAve: return FieldBinFor<kSumAve>(xKind, yKind);
        case kSumMax: return FieldBinFor<kSumMax>(xKind, yKind);
        case kSumMin: return FieldBinFor<kSumMin>(xKind, yKind);
        case kSumSum: return FieldBinFor<kSumSum>(xKind, yKind);
        default: return FieldBinFor<kSumIgnore>(xKind, yKind);
    }
}

}  // namespace

// Bins filled during a load together with the key they were made under. They hold the plain sums,
// before FinishBins, so they can stand in for the result of a pass.
struct TLMLineGraph::FollowedBins {
    FieldBinKey key;
    std::vector<TBin> bins;
};

// Defined here and not in the header because the unique_ptr needs the complete FollowedBins to
// delete it.
TLMLineGraph::~TLMLineGraph() = default;

TLMLineGraph::TLMLineGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* list, int idx)
    : TLMGraph(owner, ctx, list, idx) {
    kind = kLineGraph;
}

// The y sum type comes before the x sum type, and the y accumulation before the x one. Values are
// cut to 16 bits, so 65536 would be stored as 0.
void TLMLineGraph::SetBinning(int xBins, int yBins, int ySumType, int xSumType, int yCum, int xCum) {
    xBinNum = static_cast<std::uint16_t>(xBins);
    yBinNum = static_cast<std::uint16_t>(yBins);
    yBinSumType = static_cast<std::uint16_t>(ySumType);
    xBinSumType = static_cast<std::uint16_t>(xSumType);
    yCumType = static_cast<std::uint16_t>(yCum);
    xCumType = static_cast<std::uint16_t>(xCum);
}

void TLMLineGraph::Configure(const DiagramDesc& d) {
    TLMGraph::Configure(d);
    SetBinning(d.xBinNum, d.yBinNum, d.yBinSumType, d.xBinSumType, d.yCumType, d.xCumType);
}

// One bin per pixel column of the plot area, so bin j is drawn at area.left + j. An empty or
// inverted area gives 0, on which FillBins stops and DrawCurves draws nothing.
std::uint32_t TLMLineGraph::BinCount() const {
    return area.right > area.left ? static_cast<std::uint32_t>(area.right - area.left) : 0;
}

// Converts with the yScale that FillBins sets. On a linear axis with yMin 10 and yScale 2, a value
// of 30 gives 40 pixels. On a log axis, zero has no height and is refused, and h is left
// untouched.
bool TLMLineGraph::BinHeight(float v, int& h) const {
    if (yLog) {
        if (v == 0) return false;
        h = TruncPixel((std::log10(static_cast<double>(v)) - AxisLog10(yMin)) * yScale);
        // A value at the bottom of a log axis would vanish, so it gets a tenth of a decade: 5
        // pixels at 50 pixels per decade.
        if (h == 0) h = TruncPixel(0.1 * yScale);
    } else {
        h = TruncPixel((static_cast<double>(v) - yMin) * yScale);
    }
    return true;
}

// Only view 0 with colours on tells channels apart; curve 0 is channel 1. Without options the view
// counts as 1, which means one colour for all curves.
QColor TLMLineGraph::CurveColor(std::uint32_t curve) const {
    const int view = ctx_.options ? ctx_.options->viewType : 1;
    if (view == 0 && !noColor)
        return QColor::fromRgb(0xFF000000u | ChannelColor(static_cast<int>(curve) + 1));
    return Color(kClrHits);
}

void TLMLineGraph::ComputeBins() { FillBins(nullptr); }

bool TLMLineGraph::FollowLoad(const LoadWatch& watch) { return FillBins(&watch); }

// Without a watch it bins the data set, finishes the bins and rescales y. With a watch it stops
// after the raw sums and leaves yMax and yScale alone. False means there was nothing to bin, or,
// with a watch, that the settings do not allow the field pass or the load did not complete.
bool TLMLineGraph::FillBins(const LoadWatch* follow) {
    const LMDataSet* ds = follow ? nullptr : Data();
    if (!ds && !follow) return false;
    // Taken out of the member at once, so bins kept from a load serve at most one call: they are
    // either used below or freed on return.
    std::unique_ptr<FollowedBins> followed = std::move(followed_);
    const AOptions* o = ctx_.options;
    const ATestSetup* setup = ctx_.setup;
    if (!follow) StartEventCount();
    const bool events = o && o->eventView;
    EventScan scan;
    if (events) scan.Reset(setup ? EventWindow::FromMicroseconds(setup->mpt, setup->lockout) : EventWindow{});

    bins.clear();
    binCount = BinCount();
    const double binScale = static_cast<double>(XBinScale());
    const int viewType = o ? o->viewType : 1;
    curveCount = viewType == 2 ? 1 : 128;
    const bool byChannel = viewType == 0 && !noColor;
    filledCurves = byChannel ? curveCount : 1;
    // Room is made for curveCount curves even when one is filled, since Bin() and the drawing
    // loops index all of them. 128 curves of 600 columns take 76800 bins.
    bins.assign(static_cast<std::size_t>(curveCount) * binCount, TBin{});
    if (binCount == 0 || !std::isfinite(binScale)) return false;

    const bool window = o && o->timeWindowOn;
    const double from = window ? o->timeFrom : 0, to = window ? o->timeTo : 0;
    std::array<bool, 256> drawn{};
    for (int c = 1; c <= kMaxChannel; ++c) {
        bool on = !o || o->checkedChan[static_cast<std::size_t>(c - 1)];
        // The special channels can only switch a channel off, never turn an unchecked one on.
        if (hasSpecialChannels && !specialChannels.Has(c)) on = false;
        drawn[static_cast<std::size_t>(c)] = on;
    }
    const auto xp = static_cast<std::uint32_t>(xParam), yp = static_cast<std::uint32_t>(yParam);
    const bool xPar = xParam == kParParametric && setup, yPar = yParam == kParParametric && setup;
    const double lo = xMin, hi = xMax, yLo = yMin;
    // On a log axis the bins start at the logarithm of xMin, while lo and hi stay linear because x
    // is compared with them before its logarithm is taken.
    const double minimum = xLog ? AxisLog10(xMin) : lo;
    const int sumType = yBinSumType;
    const std::int64_t last = static_cast<std::int64_t>(binCount) - 1;

    // Event view, time window, parametric conversion and log x are compiled out of the loop
    // when off; the bin sum type is fixed per pass.
    auto pass = [&]<bool kFull, int kSum>(std::span<const LMShortHit> recs, TBin* out) {
        for (const LMShortHit& h : recs) {
            if (h.IsDeleted() || h.kind != kHit) continue;
            double x = HitValue(h, xp), y = HitValue(h, yp);
            if constexpr (kFull) {
                if (xPar) x = setup->ParP(x);
                if (yPar) y = setup->ParP(y);
                if (events) {
                    // The scan has to see each undeleted hit in order, so this comes before the
                    // time window and channel tests. A hit of an unchecked channel can open an
                    // event, and a later hit of a checked one is then not its first.
                    if (scan.Next(h) != kFirstHit) continue;
                    ++passEvents_;
                }
                if (window) {
                    const double t = static_cast<double>(h.time.Ticks()) / kTicksPerSecond;
                    if (t < from || t > to) continue;
                }
            }
            if (!drawn[h.channel]) continue;
            const std::uint32_t curve = byChannel ? h.channel - 1u : 0u;
            // The test is phrased so that a value that is not a number fails it, and it runs
            // before the logarithm, on the linear x.
            if (!(lo <= x && x <= hi && y >= yLo)) continue;
            if constexpr (kFull) {
                if (xLog) x = AxisLog10(x);
            }
            const std::int64_t bin = BinIndex(x, minimum, binScale, last);
            if (bin < 0) continue;
            AddToBin<kSum>(out[static_cast<std::size_t>(curve) * binCount + static_cast<std::size_t>(bin)],
                           static_cast<float>(y));
        }
    };
    auto bySum = [&]<bool kFull>(std::span<const LMShortHit> recs, TBin* out) {
        switch (sumType) {
            case kSumAve: pass.template operator()<kFull, kSumAve>(recs, out); break;
            case kSumMax: pass.template operator()<kFull, kSumMax>(recs, out); break;
            case kSumMin: pass.template operator()<kFull, kSumMin>(recs, out); break;
            case kSumSum: pass.template operator()<kFull, kSumSum>(recs, out); break;
            default: pass.template operator()<kFull, kSumIgnore>(recs, out); break;
        }
    };
    FieldAxis xField, yField;
    const double conversion[] = {setup ? setup->divV : 1, setup ? setup->shiftV : 0, setup ? setup->divP : 1,
                                 setup ? setup->shiftP : 0};
    // The field pass knows nothing of events, time window or log x, so any of them rules it out,
    // as does an axis that FieldAxisOf cannot describe.
    const bool fields = FieldAxisOf(xp, xField, setup ? conversion : nullptr) &&
                        FieldAxisOf(yp, yField, setup ? conversion : nullptr) && !events && !window && !xLog;
    // Chosen even when fields is false, possibly from an axis left at its defaults; the pointer
    // and the key are used only when fields is true.
    const FieldBinFn fieldPass = FieldBinFor(sumType, xField.kind, yField.kind);
    const std::size_t used = static_cast<std::size_t>(filledCurves) * binCount;
    const FieldBinKey key{xField, yField, drawn, byChannel, lo, hi, yLo, minimum, binScale, last, binCount, used,
                          fieldPass};
    if (follow) {
        if (!fields) return false;
        // The records handed over are added to bins, which were zeroed above, so successive
        // batches accumulate.
        const bool loaded = follow->Follow([&](std::span<const LMShortHit> recs) {
            fieldPass(recs, bins.data(), xField, yField, drawn.data(), byChannel, lo, hi, yLo, minimum, binScale, last,
                      binCount);
        });
        if (!loaded) return false;
        // Stored before FinishBins, as ComputeBins finishes the bins itself; doing it here too
        // would apply it twice. Until that call, bins is empty and Bin() must not be used.
        followed_ = std::make_unique<FollowedBins>(FollowedBins{key, std::move(bins)});
        bins.clear();
        return true;
    }
    // Adds a range of records to out, which must hold at least used bins, by the cheapest pass the
    // settings allow.
    auto run = [&](std::span<const LMShortHit> recs, TBin* out) {
        if (fields)
            fieldPass(recs, out, xField, yField, drawn.data(), byChannel, lo, hi, yLo, minimum, binScale, last, binCount);
        else if (events || window || xPar || yPar || xLog) bySum.template operator()<true>(recs, out);
        else bySum.template operator()<false>(recs, out);
    };
    // Split by record range, each range into bins of its own, laid together after; the event
    // scan carries its state from hit to hit and keeps one range. Where the ranges' bins do
    // not add up exactly to those of one pass, one pass. Bins that followed the load under the
    // same key are those of one pass.
    // At most 64 MiB of bins for the ranges. A pass reading fields offers the sweep of the
    // page's plots its ranges; one that works out each hit's values is not swept.
    const std::size_t most = (std::size_t{64} << 20) / std::max<std::size_t>(used * sizeof(TBin), 1);
    // If one set of bins takes 1 MiB, at most 64 ranges are made; if it exceeds 64 MiB, most is 0
    // and the single pass below runs.
    const auto parts = static_cast<unsigned>(std::min<std::size_t>(events ? 1 : Splits(ds->RecordCount()), most));
    bool merged = false;
    if (fields && followed && followed->key == key && followed->bins.size() == bins.size()) {
        bins = std::move(followed->bins);
        LeaveSweepGroup();
        merged = true;
    } else if (parts > 1) {
        std::vector<std::vector<TBin>> partBins;
        const auto recs = ds->Records();
        SweepPass sweep;
        sweep.items = recs.size();
        sweep.parts = parts;
        if (fields) sweep.sweptParts = static_cast<unsigned>(std::min<std::size_t>(Splits(ds->RecordCount(), true), most));
        sweep.prepare = [&](const RangeBounds& b) {
            // Bounds include both ends, so 9 bounds make 8 ranges.
            partBins.resize(b.size() - 1);
            return true;
        };
        sweep.run = [&](std::size_t i, std::size_t first, std::size_t past) {
            // Each range allocates and writes only its own vector, so ranges can run side by side
            // without locking.
            if (partBins[i].empty()) partBins[i].assign(used, TBin{});
            run(recs.subspan(first, past - first), partBins[i].data());
        };
        SweepRanges(sweep);
        std::vector<const TBin*> views;
        for (const std::vector<TBin>& b : partBins) views.push_back(b.data());
        // Rounded sums of fractional values depend on the order of adding, so the merge is told
        // whether y holds whole numbers.
        const bool whole = yp != kParTime && yp != kParFrequency && yp != kParParametric;
        merged = MergeBinParts(bins.data(), views, used, sumType, whole);
        // A refused merge may have written some bins already; without the reset the single pass
        // would count those hits on top.
        if (!merged) std::fill(bins.begin(), bins.end(), TBin{});
    } else {
        LeaveSweepGroup();
    }
    // Reached with raw bins at zero, either because there was one range or because the merge was
    // refused.
    if (!merged) run(ds->Records(), bins.data());

    double peak = 0;
    for (std::uint32_t c = 0; c < curveCount; ++c)
        peak = std::max(peak, FinishBins(bins.data() + static_cast<std::size_t>(c) * binCount, binCount, sumType,
                                         yCumType));
    // yMax must be settled before yScale, which is derived from it. The peak is taken over all
    // curves, as they share one axis. A height of 400 pixels for 0 to 200 gives 2 pixels per unit.
    yMax = RescaledYMax(peak, yMax, yLog);
    const double hgt = area.bottom - area.top;
    yScale = yLog ? hgt / (AxisLog10(yMax) - AxisLog10(yMin)) : hgt / (static_cast<double>(yMax) - yMin);
    return true;
}

// xScale is put back both when binning throws and after a normal draw. The labels come after the
// binning because they print the new yMax.
void TLMLineGraph::DrawData(QImage& img, QPainter& p) {
    const double savedScale = xScale;
    try {
        ComputeBins();
    } catch (...) {
        xScale = savedScale;
        throw;
    }
    p.save();
    DrawCurves(img, p);
    p.restore();
    DrawOwnYLabels(img, p);
    xScale = savedScale;
}

void TLMLineGraph::DrawCurves(QImage&, QPainter& p) {
    if (yCumType == kCumIgnore || binCount == 0) return;
    const int l = area.left, r = area.right, b = area.bottom;
    // The empty curves past the filled ones all draw one and the same line: it is drawn once.
    const std::uint32_t drawn = std::min(curveCount, filledCurves + 1);
    QPolygon line;
    // With 128 curves of which one is filled, c takes 0 and 1; with all 128 filled, 0 to 127.
    for (std::uint32_t c = 0; c < drawn; ++c) {
        p.setPen(QPen(CurveColor(c), 0));  // cosmetic one-pixel pen: the fast line path
        line.clear();
        int h = 0;
        if (yCumType == kCumNone) {
            line << QPoint(l, b);
            for (std::uint32_t j = 0; j < binCount; ++j) {
                const TBin& bin = Bin(c, j);
                // Bins without hits are passed over, so the line runs straight from one filled bin
                // to the next. The accumulated modes below do not test hits.
                if (bin.hits == 0 || !BinHeight(bin.value, h)) continue;
                AddVertex(line, QPoint(l + static_cast<int>(j), b - h));
            }
        } else if (yCumType == kCumMinMax) {
            // cur is the last corner; each bin moves level to its column, then up or down to its
            // height. With l 50, b 400 and heights 10, 10, 30 the vertices are (50,400), (50,390),
            // (52,390), (52,370), as AddVertex joins the level pieces.
            QPoint cur(l, b);
            line << cur;
            for (std::uint32_t j = 0; j < binCount; ++j) {
                if (!BinHeight(Bin(c, j).value, h)) continue;
                const int x = l + static_cast<int>(j);
                AddVertex(line, QPoint(x, cur.y()));
                AddVertex(line, QPoint(x, b - h));
                cur = QPoint(x, b - h);
            }
        } else if (yCumType == kCumMaxMin) {
            QPoint cur(r, b);
            line << cur;
            // Counts from binCount - 1 down to 0; testing before the decrement keeps the unsigned
            // index from wrapping in the body.
            for (std::uint32_t j = binCount; j-- > 0;) {
                if (!BinHeight(Bin(c, j).value, h)) continue;
                const int x = l + static_cast<int>(j);
                AddVertex(line, QPoint(x, cur.y()));
                AddVertex(line, QPoint(x, b - h));
                cur = QPoint(x, b - h);
            }
        }
        if (line.size() > 1) p.drawPolyline(line);
    }
}

void TLMLineGraph::DrawOwnYLabels(QImage&, QPainter& p) {
    SetFont(p);
    const QColor bg = Color(kClrBackground);
    const int h = TextHeight(p);
    const int l = area.left, t = area.top, b = area.bottom;
    // Clears the strip left of the axis first, so labels of a former scale do not show through.
    p.fillRect(QRect(QPoint(0, t - h / 2), QPoint(l - 9, b - h / 2 - 1)), bg);
    p.setPen(Color(kClrText));
    p.setBrush(bg);
    // Right-aligned: the text ends ScaledPx(8) left of the axis, whatever its width.
    auto label = [&](int y, const std::string& text) { TextOut(p, l - TextWidth(p, text) - ScaledPx(8), y, text); };
    std::string top;
    // Long numbers switch to a short exponent form: 1500000 prints as 1.5e+06.
    if (yMax > 999998) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2g", static_cast<double>(yMax));
        top = buf;
    } else {
        top = std::to_string(yMax);
    }
    label(t - h / 2, top);
    if (yLog) {
        const int e = TruncPixel(std::log10(static_cast<double>(yMax)));
        // Labels the whole decades below the top: with yMax 10000, e is 4 and the texts are 1000,
        // 100 and 10. Below 100 the loop does not run and only the top label appears.
        for (int i = 1; i <= e - 1; ++i)
            label(t + TruncPixel((i - AxisLog10(yMin)) * yScale) - h / 2,
                  std::to_string(static_cast<std::uint64_t>(std::pow(10.0, e - i))));
    } else {
        for (int i = 1; i <= 4; ++i) {
            // Multiplies before dividing, so the integer division loses less than one unit. A
            // range of 0 to 1000 gives 800, 600, 400 and 200.
            const std::uint64_t v = yMin + static_cast<std::uint64_t>(yMax - yMin) * (5 - i) / 5;
            label(TruncPixel(t + static_cast<double>(i) * (b - t) / 5) - h / 2, std::to_string(v));
        }
    }
}

TLMHistgrGraph::TLMHistgrGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* list, int idx)
    : TLMLineGraph(owner, ctx, list, idx) {
    kind = kHistogram;
    if (xBinNum == 0) xBinNum = kDefaultHistogramBins;
}

// The default is applied here as well as in the constructor, since SetBinning can store 0 later.
std::uint32_t TLMHistgrGraph::BinCount() const { return xBinNum < 1 ? kDefaultHistogramBins : xBinNum; }

// Bins divide the x range by their chosen number and not by pixel columns, so the scale must come
// from the same BinCount that sizes the bins.
long double TLMHistgrGraph::XBinScale() const { return HistogramBinScale(BinCount(), xMin, xMax, xLog); }

void TLMHistgrGraph::DrawCurves(QImage&, QPainter& p) {
    if (yCumType == kCumIgnore || binCount == 0) return;
    const int l = area.left, b = area.bottom;
    const double w = static_cast<double>(area.right - l) / BinCount();
    const bool every = yCumType == kCumMaxMin && !yLog;
    // Curves are painted in order, so where bars of two channels meet, the higher channel covers
    // the lower.
    for (std::uint32_t c = 0; c < curveCount; ++c) {
        const QColor colour = CurveColor(c);
        auto bar = [&](std::uint32_t j) {
            const float v = Bin(c, j).value;
            if (v == 0 && !every) return;
            int h = 0;
            if (!BinHeight(v, h) || h == 0) return;
            // Neighbours share their edge (one rounding), so no seam shows between them; a bar
            // never leaves the plot area (a negative height of an empty bin above y min).
            const int x1 = TruncPixel(l + w * j), x2 = TruncPixel(l + w * (j + 1));
            // With more bins than pixels some bars have no column of their own: at l 100 and w
            // 0.4, bar 0 spans 100 to 100 and is skipped, while bar 2 spans 100 to 101 and is
            // drawn.
            if (x2 <= x1) return;
            // QRect corners are inclusive, hence the - 1: height 30 over b 400 fills rows 370 to
            // 399.
            const QRect full(QPoint(x1, std::min(b, b - h)), QPoint(x2 - 1, std::max(b, b - h) - 1));
            const QRect inside = full & QRect(QPoint(l, area.top), QPoint(area.right, b - 1));
            if (!inside.isEmpty()) p.fillRect(inside, colour);
        };
        // Bars of one curve share no column, so the direction changes the painting order but not
        // the picture.
        if (yCumType == kCumMaxMin)
            for (std::uint32_t j = binCount; j-- > 0;) bar(j);
        else
            for (std::uint32_t j = 0; j < binCount; ++j) bar(j);
    }
}

}  // namespace ae
