#include "selection/TCommonData.h"

#include <cstdio>

namespace ae {

namespace {

// The frame bit only ever lands on hits that carry no status bits.
bool Frameable(const LMShortHit& h) { return h.kind == kHit && h.status == 0; }

std::int32_t CountFramed(std::span<const LMShortHit> records) {
    std::int32_t n = 0;
    for (const auto& h : records) n += (h.kind == kHit && h.frames != 0) ? 1 : 0;
    return n;
}

void RemoveSlotBit(std::span<LMShortHit> records, int slot) {
    const auto keep = static_cast<std::uint16_t>(~(1u << slot));
    for (auto& h : records) h.frames = static_cast<std::uint16_t>(h.frames & keep);
}

// Runs a records-and-counters operation on a data set.
template <typename Op>
auto OnDataSet(LMDataSet& ds, Op op) {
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

}  // namespace

void ApplyFrame(std::span<LMShortHit> records, SelectionCounters& c, int slot, const TFrame& frame,
                bool eventMode, const TimeWindow& timeWindow, EventWindow eventWindow) {
    c.framedCount = 0;
    if (slot < 0 || slot >= kFrameSlots) return;
    const auto bit = static_cast<std::uint16_t>(1u << slot);
    std::int32_t framed = 0;
    if (!eventMode) {
        for (auto& h : records) {
            if (!Frameable(h)) continue;
            if (!timeWindow.Excludes(h) && frame.Contains(h))
                h.frames = static_cast<std::uint16_t>(h.frames | bit);
            framed += h.frames != 0 ? 1 : 0;
        }
        c.framedCount = framed;
        return;
    }
    EventScan scan(eventWindow);
    bool taken = false;  // hits before the first first hit belong to no event
    try {
        for (auto& h : records) {
            if (!Frameable(h)) continue;
            if (scan.Next(h) == kFirstHit) taken = !timeWindow.Excludes(h) && frame.Contains(h);
            if (taken) h.frames = static_cast<std::uint16_t>(h.frames | bit);
            framed += h.frames != 0 ? 1 : 0;
        }
    } catch (...) {
        c.framedCount = framed;
        throw;
    }
    c.framedCount = framed;
}

void ClearFrameMarks(std::span<LMShortHit> records, SelectionCounters& c) {
    for (auto& h : records) h.frames = 0;
    c.framedCount = 0;
}

std::int32_t GroupHits(std::span<LMShortHit> records, SelectionCounters& c, std::uint8_t existingMask,
                       GroupMode mode) {
    std::int32_t grouped = 0;
    for (auto& h : records) {
        if (h.kind != kHit) continue;
        // No frames group nothing: an empty mask would otherwise equal every unframed hit.
        const bool in = mode == kGroupAnd ? (existingMask != 0 && h.frames == existingMask)
                                          : (existingMask != 0 && h.frames != 0);
        if (in) h.status |= kStatusGrouped;
        h.frames = 0;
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
        h.status = (h.status & ~kStatusGrouped) | kStatusDeleted;
        ++n;
    }
    c.groupedCount -= n;
    c.deletedCount += n;
    return n;
}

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

void ApplyFrame(LMDataSet& ds, int slot, const TFrame& frame, bool eventMode,
                const TimeWindow& timeWindow, EventWindow eventWindow) {
    OnDataSet(ds, [&](auto r, auto& c) { ApplyFrame(r, c, slot, frame, eventMode, timeWindow, eventWindow); });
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

bool TCommonData::AddFrame(const TFrame& frame) {
    TFrame* stored = frames.Add(frame);
    if (!stored) return false;
    if (!dataSet) return true;
    try {
        ApplyFrame(*dataSet, stored->slot, *stored, view.eventView, view.timeWindow,
                   view.eventWindow);
    } catch (...) {
        // A frame that could not be applied is not kept, nor any of its marks.
        RemoveSlotBit(dataSet->Records(), stored->slot);
        dataSet->framedCount = CountFramed(dataSet->Records());
        frames.RemoveLast();
        throw;
    }
    return true;
}

std::int32_t TCommonData::GroupFrames(GroupMode mode) {
    if (!dataSet) return 0;
    return GroupHits(*dataSet, ExistingFramesMask(), mode);
}

TCommonData& CommonData() {
    static TCommonData instance;
    return instance;
}

StatusTexts StatusBarTexts(const LMDataSet& ds, bool eventView) {
    auto fmt = [](const char* prefix, std::int64_t v) {
        char buf[32];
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
