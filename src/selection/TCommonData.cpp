/*
 * Marks hits with the frames they fall in, moves hits between plain, grouped and deleted, and
 * keeps the counters in step. A frame enters through TCommonData::AddFrame, is compiled into cheap
 * bounds, and a specialised loop sets its slot bit in `frames`. GroupHits turns those bits into
 * the Grouped status and empties them; DeleteGrouped turns Grouped into Deleted. The record
 * functions work on a span and SelectionCounters, and the data set overloads wrap them through
 * OnDataSet.
 */
#include "selection/TCommonData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ae {

namespace {

// The frame bit only ever lands on hits that carry no status bits.
bool Frameable(const LMShortHit& h) { return (h.kind == kHit) & (h.status == 0); }

// Recounts from the records, because a hit that loses one frame's bit may still carry another's
// and then remains framed.
std::int32_t CountFramed(std::span<const LMShortHit> records) {
    std::int32_t n = 0;
    for (const auto& h : records) n += (h.kind == kHit && h.frames != 0) ? 1 : 0;
    return n;
}

void RemoveSlotBit(std::span<LMShortHit> records, int slot) {
    // Slot 2 gives the mask 0xFFFB, which clears bit 2 and leaves the marks of the other slots.
    const auto keep = static_cast<std::uint16_t>(~(1u << slot));
    for (auto& h : records) h.frames = static_cast<std::uint16_t>(h.frames & keep);
}

// Runs a records-and-counters operation on a data set.
template <typename Op>
auto OnDataSet(LMDataSet& ds, Op op) {
    // The operation works on a copy of the counters, and the destructor of writeBack stores them
    // on every way out. If ApplyFrame throws, the framedCount of 0 it had set therefore still
    // reaches the data set.
    SelectionCounters c{ds.framedCount, ds.groupedCount, ds.deletedCount};
    struct WriteBack {
        LMDataSet& ds;
        SelectionCounters& c;
        ~WriteBack() {
            ds.framedCount = c.framedCount;
            ds.groupedCount = c.groupedCount;
            ds.deletedCount = c.deletedCount;
        }
    } writeBack{ds, c};
    return op(ds.Records(), c);
}

// A frame's ranges turned into whole-number bounds where the parameter is a whole number
// (time in ticks), so the pass over the records compares integers only. Each bound is the
// exact equivalent of the frame's inclusive double comparison.
struct Range {
    // Selects the bounds in use: lo and hi for whole numbers, dlo and dhi for doubles.
    bool integral = true;
    // Has to be tested before the bounds are used: a range rejected early keeps lo = hi = 0, which
    // would accept the value 0.
    bool empty = false;
    std::uint64_t lo = 0, hi = 0;
    double dlo = 0, dhi = 0;
};

constexpr double kTwo64 = 18446744073709551616.0;

// The first and last tick t with lo <= t / 4e6 <= hi, in the double arithmetic of HitValue.
Range TickRange(double lo, double hi) {
    Range r;
    auto sec = [](std::uint64_t t) { return static_cast<double>(t) / kTicksPerSecond; };
    // Ticks start at 0 and end at kMaxTicks, so a range wholly outside them is empty. Turning away
    // NaN and too large a lo here also keeps the cast below within bounds.
    if (std::isnan(lo) || std::isnan(hi) || hi < 0 || lo > sec(kMaxTicks) || lo > hi) {
        r.empty = true;
        return r;
    }
    // The product is only an estimate, since rounding can push it across a whole tick. The two
    // loops then step to the first tick whose time in seconds is at least lo; lo = 0.5 gives
    // 2,000,000 and stays there.
    std::uint64_t a = lo <= 0 ? 0 : static_cast<std::uint64_t>(std::ceil(lo * kTicksPerSecond));
    a = std::min(a, kMaxTicks);
    while (a > 0 && sec(a - 1) >= lo) --a;
    while (a < kMaxTicks && sec(a) < lo) ++a;
    // An infinite or very large hi is caught before the multiplication, as casting such a double
    // to an integer is undefined. The loops after it correct the estimate as for the lower bound.
    std::uint64_t b = hi >= sec(kMaxTicks)
                          ? kMaxTicks
                          : static_cast<std::uint64_t>(std::floor(hi * kTicksPerSecond));
    while (b < kMaxTicks && sec(b + 1) <= hi) ++b;
    while (b > 0 && sec(b) > hi) --b;
    r.lo = a;
    r.hi = b;
    // A range can fall between two ticks: 0.3 to 0.4 microseconds is 1.2 to 1.6 ticks, so a = 2
    // and b = 1. The ends are tested again because the loops also stop at 0 and kMaxTicks.
    r.empty = sec(a) < lo || sec(b) > hi || a > b;
    return r;
}

// Rounds the bounds inwards, so 2.5 to 7.9 becomes 3 to 7, while 3.2 to 3.8 becomes 4 to 3 and is
// empty. Bounds of 2^64 and above are handled apart because they do not fit the cast.
Range WholeRange(double lo, double hi) {
    Range r;
    if (std::isnan(lo) || std::isnan(hi) || hi < 0 || lo >= kTwo64 || lo > hi) {
        r.empty = true;
        return r;
    }
    r.lo = lo <= 0 ? 0 : static_cast<std::uint64_t>(std::ceil(lo));
    r.hi = hi >= kTwo64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(std::floor(hi));
    r.empty = r.lo > r.hi;
    return r;
}

// Must agree with WholeValue and HitValue on which parameters are whole numbers. Frequency and
// parametric keep their double bounds; a code WholeValue does not know has the value 0 and passes
// only if the range includes 0.
Range AxisRange(std::uint32_t code, double lo, double hi) {
    switch (code) {
        case kParTime: return TickRange(lo, hi);
        case kParFrequency:
        case kParParametric: {
            Range r;
            r.integral = false;
            r.dlo = lo;
            r.dhi = hi;
            return r;
        }
        default: return WholeRange(lo, hi);
    }
}

struct CompiledFrame {
    // Converts the ranges once per frame rather than once per hit. With the window off, `window`
    // is a placeholder that Inside ignores through windowOn.
    CompiledFrame(const TFrame& f, const TimeWindow& w)
        : channels(f.channels),
          xCode(f.xParam),
          yCode(f.yParam),
          x(AxisRange(f.xParam, f.xMin, f.xMax)),
          y(AxisRange(f.yParam, f.yMin, f.yMax)),
          windowOn(w.on),
          window(w.on ? TickRange(w.from, w.to) : Range{}) {
        never = x.empty || y.empty || (windowOn && window.empty);
    }
    // Comparisons combined without branches: hits fall inside and outside at random.
    [[gnu::always_inline]] static bool In(const Range& r, std::uint32_t code, const LMShortHit& h) {
        // The subtraction is unsigned, so a value below lo wraps to a huge number: with 3 to 7,
        // the value 2 gives 2^64 - 1, which exceeds 4. This holds only for lo <= hi, which is why
        // MarkPass deals with `never` first.
        if (r.integral) return WholeValue(h, code) - r.lo <= r.hi - r.lo;
        const double v = HitValue(h, code);
        return (r.dlo <= v) & (v <= r.dhi);
    }

    ChannelMask channels;
    std::uint32_t xCode, yCode;
    Range x, y;
    bool windowOn;
    Range window;
    bool never = false;
};

// Time and amplitude, the axes of most plots, get their own loops; other axes go through
// the parameter switch.
enum class AxisKind { kTicks, kAmplitude, kOther };

// Must name the same parameters that AxisIn reads directly from the hit, or the loop would compare
// the wrong field.
AxisKind KindOf(std::uint32_t code) {
    return code == kParTime        ? AxisKind::kTicks
           : code == kParAmplitude ? AxisKind::kAmplitude
                                   : AxisKind::kOther;
}

template <AxisKind K>
[[gnu::always_inline]] inline bool AxisIn(const Range& r, std::uint32_t code, const LMShortHit& h) {
    // One unsigned comparison per range: lo <= v <= hi  <=>  v - lo <= hi - lo.
    if constexpr (K == AxisKind::kTicks) {
        return h.time.Ticks() - r.lo <= r.hi - r.lo;
    } else if constexpr (K == AxisKind::kAmplitude) {
        return std::uint64_t{h.amplitude} - r.lo <= r.hi - r.lo;
    } else {
        return CompiledFrame::In(r, code, h);
    }
}

// kFull: no time window and every channel enabled, the usual case.
template <AxisKind KX, AxisKind KY, bool kFull>
[[gnu::always_inline]] inline bool Inside(const CompiledFrame& f, const LMShortHit& h) {
    const bool in = AxisIn<KX>(f.x, f.xCode, h) & AxisIn<KY>(f.y, f.yCode, h);
    // Turns channel 1..128 into bit 0..127, so one unsigned comparison with 128 rejects channel 0
    // and channels above 128 alike.
    const unsigned b = h.channel - 1u;  // channel 0 wraps above 127
    if constexpr (kFull) {
        return in & (b < 128u);
    } else {
        const std::uint64_t t = h.time.Ticks();
        const bool inWindow = (!f.windowOn) | (t - f.window.lo <= f.window.hi - f.window.lo);
        // Channel 18 gives b = 17, that is word 1, bit 1. The operator & evaluates both sides even
        // for a bad channel, so b & 127 is needed to keep the index within the eight words.
        const bool channel =
            (b < 128u) & ((f.channels.words[(b & 127u) >> 4] >> (b & 15u) & 1u) != 0);
        return in & inWindow & channel;
    }
}

template <AxisKind KX, AxisKind KY, bool kFull>
std::int32_t MarkPassW(std::span<LMShortHit> records, const CompiledFrame& frame, std::uint16_t bit,
                       EventScan* scan) {
    // A local copy: the stores into the records cannot alias it, so nothing is reloaded.
    const CompiledFrame f = frame;
    std::int32_t framed = 0;
    if (!scan) {
        for (auto& h : records) {
            if (!Frameable(h)) continue;
            const unsigned in = Inside<KX, KY, kFull>(f, h);
            // 0u - in is all ones for a hit inside and 0 outside, so the slot bit is added or
            // nothing is. Bits from earlier frames stay.
            h.frames = static_cast<std::uint16_t>(h.frames | (bit & (0u - in)));
            // Counts hits with a bit from any slot, so the result is the total over all frames and
            // not the catch of this one.
            framed += h.frames != 0 ? 1 : 0;
        }
        return framed;
    }
    EventScan events = *scan;  // kept in registers
    bool taken = false;        // hits before the first first hit belong to no event
    // Every record is visited without a branch on its kind or class: they alternate at random.
    for (auto& h : records) {
        const bool counted = Frameable(h);
        const bool opens = events.OpensIf(counted, h.time.Ticks());
        const bool in = Inside<KX, KY, kFull>(f, h);
        // The hit that opens an event decides for the hits after it, until the next one opens.
        // Later hits are marked even when they lie outside the frame themselves, and are left out
        // even when inside if the opening hit was outside.
        taken = opens ? in : taken;
        h.frames = static_cast<std::uint16_t>(h.frames | (counted & taken ? bit : 0u));
        framed += counted & (h.frames != 0) ? 1 : 0;
    }
    *scan = events;
    return framed;
}

template <AxisKind KX, AxisKind KY>
std::int32_t MarkPass(std::span<LMShortHit> records, const CompiledFrame& f, std::uint16_t bit,
                      EventScan* scan) {
    // Needed for correctness as well as speed, since the wrapping comparisons would let hits
    // through on an empty range.
    if (f.never) {  // nothing inside: the pass only counts (and checks the time order)
        std::int32_t framed = 0;
        for (auto& h : records) {
            if (!Frameable(h)) continue;
            if (scan) scan->Next(h);
            framed += h.frames != 0 ? 1 : 0;
        }
        return framed;
    }
    // The shorter test may be used only if the window is off and all 128 channel bits are set; one
    // cleared bit selects the full test.
    return !f.windowOn && f.channels == ChannelMask::All()
               ? MarkPassW<KX, KY, true>(records, f, bit, scan)
               : MarkPassW<KX, KY, false>(records, f, bit, scan);
}

// Second step of the choice of loop: ApplyFrame has fixed the x axis, this fixes y, and MarkPass
// picks the channel and window test. Three by three by two makes 18 loops, so a new AxisKind needs
// a case here, in ApplyFrame and in AxisIn.
template <AxisKind KX>
std::int32_t MarkPassY(std::span<LMShortHit> records, const CompiledFrame& f, std::uint16_t bit,
                       EventScan* scan) {
    switch (KindOf(f.yCode)) {
        case AxisKind::kTicks: return MarkPass<KX, AxisKind::kTicks>(records, f, bit, scan);
        case AxisKind::kAmplitude: return MarkPass<KX, AxisKind::kAmplitude>(records, f, bit, scan);
        default: return MarkPass<KX, AxisKind::kOther>(records, f, bit, scan);
    }
}

}  // namespace

void ApplyFrame(std::span<LMShortHit> records, SelectionCounters& c, int slot, const TFrame& frame,
                bool eventMode, const TimeWindow& timeWindow, EventWindow eventWindow) {
    // Set before anything can throw or return, so a slot outside 0..7 leaves the records untouched
    // and framedCount at 0.
    c.framedCount = 0;
    if (slot < 0 || slot >= kFrameSlots) return;
    // Slot 3 gives bit 8. Bits are only added here, so a hit inside several frames collects one
    // bit for each.
    const auto bit = static_cast<std::uint16_t>(1u << slot);
    const CompiledFrame test(frame, timeWindow);
    EventScan scan(eventWindow);
    EventScan* const events = eventMode ? &scan : nullptr;
    // A time-order error of event mode leaves the marks made so far and framedCount 0;
    // AddFrame undoes them.
    switch (KindOf(test.xCode)) {
        case AxisKind::kTicks:
            c.framedCount = MarkPassY<AxisKind::kTicks>(records, test, bit, events);
            break;
        case AxisKind::kAmplitude:
            c.framedCount = MarkPassY<AxisKind::kAmplitude>(records, test, bit, events);
            break;
        default: c.framedCount = MarkPassY<AxisKind::kOther>(records, test, bit, events); break;
    }
}

void ClearFrameMarks(std::span<LMShortHit> records, SelectionCounters& c) {
    for (auto& h : records) h.frames = 0;
    c.framedCount = 0;
}

// With three frames the mask is 7: AND takes a hit whose `frames` is exactly 7, while OR also
// takes one with 1 or 6.
std::int32_t GroupHits(std::span<LMShortHit> records, SelectionCounters& c,
                       std::uint8_t existingMask, GroupMode mode) {
    std::int32_t grouped = 0;
    for (auto& h : records) {
        if (h.kind != kHit) continue;
        // No frames group nothing: an empty mask would otherwise equal every unframed hit.
        const bool in = mode == kGroupAnd ? (existingMask != 0 && h.frames == existingMask)
                                          : (existingMask != 0 && h.frames != 0);
        if (in) h.status |= kStatusGrouped;
        h.frames = 0;
        // Counts hits grouped earlier too, so grouping in several rounds adds up and the returned
        // number is the new total.
        grouped += (h.status & kStatusGrouped) != 0 ? 1 : 0;
    }
    c.groupedCount = grouped;
    c.framedCount = 0;
    return grouped;
}

void ClearGrouped(std::span<LMShortHit> records, SelectionCounters& c) {
    for (auto& h : records) h.status &= ~kStatusGrouped;
    c.groupedCount = 0;
}

std::int32_t DeleteGrouped(std::span<LMShortHit> records, SelectionCounters& c) {
    std::int32_t n = 0;
    for (auto& h : records) {
        if ((h.status & kStatusGrouped) == 0) continue;
        // One status bit replaces the other, so a hit is not left both grouped and deleted, and
        // the same n moves from one counter to the other.
        h.status = (h.status & ~kStatusGrouped) | kStatusDeleted;
        ++n;
    }
    c.groupedCount -= n;
    c.deletedCount += n;
    return n;
}

// Frame marks of all hits are emptied along with the Deleted bit, which is why framedCount drops
// to 0; Grouped is left alone.
void UndeleteAll(std::span<LMShortHit> records, SelectionCounters& c) {
    for (auto& h : records) {
        if (h.kind != kHit) continue;
        h.frames = 0;
        h.status &= ~kStatusDeleted;
    }
    c.deletedCount = 0;
    c.framedCount = 0;
}

std::int32_t InvertGrouped(std::span<LMShortHit> records, SelectionCounters& c) {
    std::int32_t grouped = 0, notGrouped = 0;
    for (auto& h : records) {
        if (h.kind != kHit) continue;
        h.frames = 0;
        // Deleted hits are not toggled but still count as not grouped. Of 10 hits with 3 deleted
        // and 1 grouped, 6 end up grouped and 4 is returned.
        if ((h.status & kStatusDeleted) == 0) h.status ^= kStatusGrouped;
        if ((h.status & kStatusGrouped) != 0)
            ++grouped;
        else
            ++notGrouped;
    }
    c.groupedCount = grouped;
    c.framedCount = 0;
    return notGrouped;
}

std::int32_t InvertDeleted(std::span<LMShortHit> records, SelectionCounters& c) {
    std::int32_t deleted = 0, notDeleted = 0;
    for (auto& h : records) {
        if (h.kind != kHit) continue;
        h.frames = 0;
        // Grouped is dropped before Deleted is flipped, so a grouped hit becomes simply deleted.
        // Of 10 hits with 3 deleted, 7 are deleted afterwards and 3 is returned.
        h.status = (h.status & ~kStatusGrouped) ^ kStatusDeleted;
        if ((h.status & kStatusDeleted) != 0)
            ++deleted;
        else
            ++notDeleted;
    }
    c.groupedCount = 0;
    c.deletedCount = deleted;
    c.framedCount = 0;
    return notDeleted;
}

void UndeleteFramed(std::span<LMShortHit> records, SelectionCounters& c) {
    std::int32_t undeleted = 0;
    for (auto& h : records) {
        if (h.kind != kHit || (h.status & kStatusDeleted) == 0 || h.frames == 0) continue;
        h.frames = 0;
        h.status &= ~kStatusDeleted;
        ++undeleted;
    }
    c.deletedCount -= undeleted;
    if (undeleted) c.framedCount = CountFramed(records);
}

// In this and the wrappers below, the inner call passes records and counters and so picks the
// overload above instead of calling itself.
void ApplyFrame(LMDataSet& ds, int slot, const TFrame& frame, bool eventMode,
                const TimeWindow& timeWindow, EventWindow eventWindow) {
    OnDataSet(ds, [&](auto r, auto& c) {
        ApplyFrame(r, c, slot, frame, eventMode, timeWindow, eventWindow);
    });
}
void ClearFrameMarks(LMDataSet& ds) {
    OnDataSet(ds, [](auto r, auto& c) { ClearFrameMarks(r, c); });
}
std::int32_t GroupHits(LMDataSet& ds, std::uint8_t existingMask, GroupMode mode) {
    return OnDataSet(ds, [&](auto r, auto& c) { return GroupHits(r, c, existingMask, mode); });
}
void ClearGrouped(LMDataSet& ds) {
    OnDataSet(ds, [](auto r, auto& c) { ClearGrouped(r, c); });
}
std::int32_t DeleteGrouped(LMDataSet& ds) {
    return OnDataSet(ds, [](auto r, auto& c) { return DeleteGrouped(r, c); });
}
void UndeleteAll(LMDataSet& ds) {
    OnDataSet(ds, [](auto r, auto& c) { UndeleteAll(r, c); });
}
std::int32_t InvertGrouped(LMDataSet& ds) {
    return OnDataSet(ds, [](auto r, auto& c) { return InvertGrouped(r, c); });
}
std::int32_t InvertDeleted(LMDataSet& ds) {
    return OnDataSet(ds, [](auto r, auto& c) { return InvertDeleted(r, c); });
}
void UndeleteFramed(LMDataSet& ds) {
    OnDataSet(ds, [](auto r, auto& c) { UndeleteFramed(r, c); });
}

// Stores the frame first because Add assigns the slot that decides which bit is set. Without a
// data set the frame is just kept and no hit is marked.
bool TCommonData::AddFrame(const TFrame& frame, const SelectionView& view) {
    TFrame* stored = frames.Add(frame);
    if (!stored) return false;
    if (!dataSet) return true;
    try {
        ApplyFrame(*dataSet, stored->slot, *stored, view.eventView, view.timeWindow,
                   view.eventWindow);
    } catch (...) {
        // A frame that could not be applied is not kept, nor any of its marks.
        RemoveSlotBit(dataSet->Records(), stored->slot);
        // ApplyFrame left the count at 0, but hits may still carry marks of earlier frames. This
        // must come before RemoveLast, which frees the frame `stored` points to, slot number
        // included.
        dataSet->framedCount = CountFramed(dataSet->Records());
        frames.RemoveLast();
        throw;
    }
    return true;
}

// Frames fill the slots without gaps, so three frames give the mask 7. The frames themselves stay
// in place; only the marks on the hits are used up.
std::int32_t TCommonData::GroupFrames(GroupMode mode) {
    if (!dataSet) return 0;
    return GroupHits(*dataSet, ExistingFramesMask(), mode);
}

StatusTexts StatusBarTexts(const LMDataSet& ds, bool eventView) {
    auto fmt = [](const char* prefix, std::int64_t v) {
        char buf[32];
        // The number is left-aligned and padded to nine characters, so 42 is followed by seven
        // spaces. The cast matches the type that %u reads.
        std::snprintf(buf, sizeof buf, "%s%-9u", prefix, static_cast<unsigned>(v));
        return std::string(buf);
    };
    StatusTexts t;
    t.hits = fmt("HITS:", ds.hitCount);
    t.events = eventView ? fmt("EVNT:", ds.eventCount) : std::string("EVNT: - ");
    t.framed = fmt("FRMD:", ds.framedCount);
    t.grouped = fmt("GRPD:", ds.groupedCount);
    t.deleted = fmt("DLTD:", ds.deletedCount);
    return t;
}

}  // namespace ae
