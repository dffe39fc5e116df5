#pragma once
// The selection state of the analysis program: the frame slots and the current data set, and
// the operations on the hits' selection bits (`frames`, Grouped, Deleted). Every operation is
// one pass over the records in file order.
#include <cstdint>
#include <span>
#include <string>

#include "datafiles/LMDataSet.h"
#include "selection/EventScan.h"
#include "selection/TFrame.h"

namespace ae {

enum GroupMode : int { kGroupAnd = 0, kGroupOr = 1 };

// Time window set by zooming on time: whole seconds of hit time, both ends inclusive.
struct TimeWindow {
    bool on = false;
    double from = 0;
    double to = 0;
    bool Excludes(const LMShortHit& h) const {
        if (!on) return false;
        const double t = static_cast<double>(h.time.Ticks()) / kTicksPerSecond;
        return t < from || t > to;
    }
};

// The view switches the frame operations read, as the analysis document hands them over
// (built from its options and the test setup's MPT and lockout).
struct SelectionView {
    bool eventView = false;
    bool shadowHits = false;
    bool showDeleted = false;
    TimeWindow timeWindow{};
    EventWindow eventWindow{};
    ChannelMask checkedChannels = ChannelMask::All();
};

// The selection counters of a data set (LMDataSet keeps the same three).
struct SelectionCounters {
    std::int32_t framedCount = 0;
    std::int32_t groupedCount = 0;
    std::int32_t deletedCount = 0;
};

// Operations of the data set, on its records and counters. Only hit records carry selection.
//
// ApplyFrame marks the hits inside `frame` with the bit of `slot`; grouped and deleted hits are
// never framed. In event mode a first hit inside marks its whole event. Sets framedCount.
// Throws ELMData(kTimeBackwards) in event mode on hits out of time order; the marks made so
// far stay and framedCount is 0 (TCommonData::AddFrame removes the frame and its marks).
void ApplyFrame(std::span<LMShortHit> records, SelectionCounters& c, int slot, const TFrame& frame,
                bool eventMode, const TimeWindow& timeWindow = {}, EventWindow eventWindow = {});
void ClearFrameMarks(std::span<LMShortHit> records, SelectionCounters& c);
// AND: grouped when `frames` equals the mask; OR: when mask and `frames` are both non-empty.
// Empties every `frames`; returns groupedCount.
std::int32_t GroupHits(std::span<LMShortHit> records, SelectionCounters& c,
                       std::uint8_t existingMask, GroupMode mode);
void ClearGrouped(std::span<LMShortHit> records, SelectionCounters& c);
std::int32_t DeleteGrouped(std::span<LMShortHit> records, SelectionCounters& c);
void UndeleteAll(std::span<LMShortHit> records, SelectionCounters& c);
// Returns the hits not grouped afterwards (deleted ones included).
std::int32_t InvertGrouped(std::span<LMShortHit> records, SelectionCounters& c);
// Returns the hits not deleted afterwards.
std::int32_t InvertDeleted(std::span<LMShortHit> records, SelectionCounters& c);
void UndeleteFramed(std::span<LMShortHit> records, SelectionCounters& c);

// The same on a data set.
void ApplyFrame(LMDataSet& ds, int slot, const TFrame& frame, bool eventMode,
                const TimeWindow& timeWindow = {}, EventWindow eventWindow = {});
void ClearFrameMarks(LMDataSet& ds);
std::int32_t GroupHits(LMDataSet& ds, std::uint8_t existingMask, GroupMode mode);
void ClearGrouped(LMDataSet& ds);
std::int32_t DeleteGrouped(LMDataSet& ds);
void UndeleteAll(LMDataSet& ds);
std::int32_t InvertGrouped(LMDataSet& ds);
std::int32_t InvertDeleted(LMDataSet& ds);
void UndeleteFramed(LMDataSet& ds);

// The global selection object.
class TCommonData {
public:
    std::int32_t pageWidth = 0, pageHeight = 0;
    std::int32_t cellWidth = 0, cellHeight = 0;
    TFrameArray frames;
    LMDataSet* dataSet = nullptr;  // not owned
    bool redrawAll = false;

    bool HasFrames() const { return frames.Count() > 0; }
    int FrameCount() const { return frames.Count(); }
    std::uint8_t ExistingFramesMask() const { return frames.Mask(); }
    // Stores the frame in the first empty slot and applies it with the view's event view,
    // time window and event window; false and nothing changed when all 8 slots are used.
    bool AddFrame(const TFrame& frame, const SelectionView& view);
    // Frees the frames (not the hits' marks); returns how many were freed.
    int DeleteAllFrames() { return frames.Clear(); }
    // Groups the data set's hits by the existing frames; returns groupedCount (0 without a
    // data set).
    std::int32_t GroupFrames(GroupMode mode);
    // A data set was loaded (or replaced): register it and ask for a full redraw.
    void SetDataSet(LMDataSet* ds) {
        dataSet = ds;
        redrawAll = true;
    }
};

// Status-bar panels 1 to 5: "HITS:%-9u", "EVNT:%-9u" (or "EVNT: - " with event view off),
// "FRMD:%-9u", "GRPD:%-9u", "DLTD:%-9u".
struct StatusTexts {
    std::string hits, events, framed, grouped, deleted;
};
StatusTexts StatusBarTexts(const LMDataSet& ds, bool eventView);

}  // namespace ae
