/*
 * Holds one loaded data set with its selection, display options and zoom history, and keeps the
 * attached views in step with them. Commands change the shared state first, mostly through the
 * Sets functions, and then tell the views to redraw or refresh their status. Errors while loading,
 * saving or finishing a frame go to the user prompt instead of to the caller. Zooming and
 * scrolling go through one function that sets the time window and records the range, so that
 * unzooming can walk back through them.
 */
#include "analysis/AAnalysisDoc.h"

#include <algorithm>
#include <cmath>

#include "selection/EventScan.h"
#include "selection/SelectionCommands.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae {

// The selection state points at the data set member, which stays at the same address when another
// file is loaded into it.
AAnalysisDoc::AAnalysisDoc(UserPrompt& prompt) : prompt_(prompt) { common_.SetDataSet(&dataSet_); }

// Builds a fresh snapshot from the options and the setup on each call, so a view object kept by a
// caller does not follow later changes.
SelectionView AAnalysisDoc::View() const {
    SelectionView v;
    v.eventView = options_.eventView;
    v.shadowHits = options_.shadowHits;
    v.showDeleted = options_.showDeleted;
    v.timeWindow.on = options_.timeWindowOn;
    v.timeWindow.from = options_.timeFrom;
    v.timeWindow.to = options_.timeTo;
    ChannelMask m;
    // Channels count from 1 and the bits from 0: channel 1 reads bit 0.
    for (int c = 1; c <= kMaxChannel; ++c) m.Set(c, options_.checkedChan[static_cast<std::size_t>(c - 1)]);
    v.checkedChannels = m;
    v.eventWindow = EventWindow::FromMicroseconds(setup_.mpt, setup_.lockout);
    return v;
}

// Stores only the address and ignores a view that is already listed. The document does not own
// views, so a view must be removed before it is destroyed.
void AAnalysisDoc::AddView(AAnalysisView& view) {
    if (std::find(views_.begin(), views_.end(), &view) == views_.end()) views_.push_back(&view);
}

void AAnalysisDoc::RemoveView(AAnalysisView& view) { std::erase(views_, &view); }

template <class F>
void AAnalysisDoc::ForEachView(F f) {
    // A view may remove itself (or another) while being told.
    const std::vector<AAnalysisView*> views = views_;
    // The second lookup skips a view removed earlier in the same round, whose pointer may no
    // longer be valid. A view added during the round is not in the copy and is first told in the
    // next one.
    for (AAnalysisView* v : views)
        if (std::find(views_.begin(), views_.end(), v) != views_.end()) f(*v);
}

void AAnalysisDoc::NotifyRedraw() {
    ForEachView([](AAnalysisView& v) { v.RedrawAll(); });
}

void AAnalysisDoc::NotifyStatus() {
    ForEachView([](AAnalysisView& v) { v.RefreshStatus(); });
}

void AAnalysisDoc::AfterSelectionChange() {
    NotifyRedraw();
    NotifyStatus();
}

bool AAnalysisDoc::Open(const std::string& path) {
    return Open(path, [&path](LMDataSet& ds) { LoadDataSet(ds, path); });
}

// `load` writes directly into the document's data set, so the previous file cannot be kept when
// loading fails. Every exception ends in a message and a false result.
bool AAnalysisDoc::Open(const std::string& path, const std::function<void(LMDataSet&)>& load) {
    bool ok = false;
    try {
        load(dataSet_);
        ok = true;
    } catch (const EDataFileText& e) {
        // An error without a language key shows its own text instead of a looked-up message.
        prompt_.Message(LangText("StrWarning"), e.key ? LangFormat(e.key, e.path) : e.what(), PromptIcon::Warning);
    } catch (...) {  // a reader error, memory exhaustion
        prompt_.Message(LangText("StrWarning"), LangText("StrFileLoadErr"), PromptIcon::Warning);
    }
    // Removes whatever a failed load left behind, so the views see an empty data set and not half
    // a file.
    if (!ok) dataSet_.Clear();
    common_.SetDataSet(&dataSet_);
    // Sent after a failed load too, because the records the views were showing are gone.
    ForEachView([](AAnalysisView& v) { v.DataSetChanged(); });
    if (ok) protocol_.AddLine("Data loaded\t" + path);
    NotifyStatus();
    return ok;
}

bool AAnalysisDoc::Save(const std::string& destName) {
    try {
        SaveDataSet(dataSet_, destName);
    } catch (const EDataSaveFailed& e) {
        prompt_.Message(LangText("StrError"), LangFormat(e.key, e.path), PromptIcon::Error);
        return false;
    } catch (const std::exception& e) {
        prompt_.Message(LangText("StrError"), e.what(), PromptIcon::Error);
        return false;
    }
    protocol_.AddLine("Data saved\t" + destName);
    AfterSelectionChange();
    return true;
}

void AAnalysisDoc::FinishFrame(const TFramePlot& plot, TRect rect, TPoint anchor, bool shift) {
    try {
        // The qualifier is needed: inside the class the plain name would find this member function
        // and not the free one.
        ae::FinishFrame(common_, View(), plot, rect, anchor, shift, prompt_, protocol_);
    } catch (const ELMData& e) {
        prompt_.Message(LangText("StrError"), TimeOrderMessage(e), PromptIcon::Warning);
    }
    // Also runs after a time order error, so the views are redrawn in either case.
    AfterSelectionChange();
}

void AAnalysisDoc::ZoomTime(std::int32_t from, std::int32_t to) { ShowZoomed({from, to}); }

// Only records the range for a later unzoom; the time window and the views stay as they are.
void AAnalysisDoc::PushZoom(std::int32_t from, std::int32_t to) { options_.PushZoom({from, to}); }

void AAnalysisDoc::AddToGroupedOr() {
    SetsGroupFrames(common_, kGroupOr, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::AddToGroupedAnd() {
    SetsGroupFrames(common_, kGroupAnd, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::DeleteAllFrames() {
    SetsDeleteAllFrames(common_, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::ClearGrouped() {
    SetsClearGrouped(common_, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::InvertGrouped() {
    SetsInvertGrouped(common_, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::DeleteGrouped() {
    SetsDeleteGrouped(common_, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::UndeleteData() {
    SetsUndeleteData(common_, prompt_, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::UndeleteFramed() {
    SetsUndeleteFramed(common_);
    AfterSelectionChange();
}

void AAnalysisDoc::InvertDeleted() {
    SetsInvertDeleted(common_, protocol_);
    AfterSelectionChange();
}

void AAnalysisDoc::SetViewType(std::int32_t viewType) {
    options_.viewType = viewType;
    NotifyRedraw();
}

// Frames are removed with the switch, so none made in one mode carries over to the other.
void AAnalysisDoc::ToggleEventView() {
    options_.eventView = !options_.eventView;
    RemoveAllFrames(common_);
    AfterSelectionChange();
}

void AAnalysisDoc::ToggleShadowHits() {
    options_.shadowHits = !options_.shadowHits;
    // Without event view the option is only stored; it triggers no redraw until event view is on.
    if (options_.eventView) AfterSelectionChange();
}

void AAnalysisDoc::ToggleShowDeleted() {
    options_.showDeleted = !options_.showDeleted;
    NotifyRedraw();
}

void AAnalysisDoc::ToggleShowTimeMarks() {
    options_.showTimeMarks = !options_.showTimeMarks;
    NotifyRedraw();
}

void AAnalysisDoc::ToggleZoomMode() { options_.zoomOff = !options_.zoomOff; }

void AAnalysisDoc::SetupChanged() { NotifyRedraw(); }

void AAnalysisDoc::RefreshChannels(const std::bitset<kChannelCount>& boxes) {
    options_.checkedChan = boxes;
    // Built from the boxes just stored, so it has to follow the assignment.
    options_.BuildChannelsText();
    NotifyRedraw();
}

// Returns the value from before the flip, so successive calls alternate between true and false.
bool AAnalysisDoc::AllChannelsToggle() {
    const bool value = allChannels_;
    allChannels_ = !allChannels_;
    return value;
}

// Each call adds an entry to the zoom history, scroll steps included.
void AAnalysisDoc::ShowZoomed(ZoomRange range) {
    options_.timeWindowOn = true;
    options_.timeFrom = range.from;
    options_.timeTo = range.to;
    options_.PushZoom(range);
    ForEachView([&](AAnalysisView& v) { v.SetTimeRangeAll(range.from, range.to); });
    NotifyRedraw();
}

// Drops the current range and shows the one below it: with 0-100 and then 20-50 recorded, 0-100
// comes back. It does not use ShowZoomed, which would record the range again. When the last entry
// goes, the axes are reset.
bool AAnalysisDoc::UnZoom() {
    if (!options_.PopZoom()) return false;
    if (options_.ZoomEmpty()) {
        ResetTimeAxes();
    } else {
        const ZoomRange top = options_.ZoomTop();
        options_.timeFrom = top.from;
        options_.timeTo = top.to;
        ForEachView([&](AAnalysisView& v) { v.SetTimeRangeAll(top.from, top.to); });
    }
    NotifyRedraw();
    return true;
}

namespace {

std::int32_t ScrollStep(ZoomRange r) {
    std::int32_t w = r.to - r.from;
    // Widths 1 and 2 would give a step of 0 in whole numbers and scrolling would stand still;
    // treated as 3 they give 1. A width of 10 gives 3.
    if (w == 1 || w == 2) w = 3;
    return w / 3;
}

}  // namespace

std::optional<ZoomRange> AAnalysisDoc::ScrollRight() {
    if (options_.ZoomEmpty()) return std::nullopt;
    const ZoomRange top = options_.ZoomTop();
    const std::int32_t step = ScrollStep(top);
    // For example, 30-60 has a step of 10 and becomes 40-70. The end of the data is not a limit
    // here.
    const ZoomRange next{top.from + step, top.to + step};
    ShowZoomed(next);
    return next;
}

std::optional<ZoomRange> AAnalysisDoc::ScrollLeft() {
    if (options_.ZoomEmpty()) return std::nullopt;
    const ZoomRange top = options_.ZoomTop();
    const std::int32_t step = ScrollStep(top);
    // Stops at 0 and keeps the width: 5-35 has a step of 10, which would start at -5, so it
    // becomes 0-30.
    const ZoomRange next = top.from - step < 0 ? ZoomRange{0, top.to - top.from}
                                               : ZoomRange{top.from - step, top.to - step};
    ShowZoomed(next);
    return next;
}

bool AAnalysisDoc::RefreshToStart() {
    if (!HasRecords()) return false;
    ResetTimeAxes();
    NotifyRedraw();
    return true;
}

// Like ShowZoomed but without an entry in the zoom history, so UnZoom cannot return to this range.
void AAnalysisDoc::SetTimeWindow(std::int32_t from, std::int32_t to) {
    options_.timeWindowOn = true;
    options_.timeFrom = from;
    options_.timeTo = to;
    ForEachView([&](AAnalysisView& v) { v.SetTimeRangeAll(from, to); });
    NotifyRedraw();
}

void AAnalysisDoc::ResetTimeAxes() {
    options_.timeWindowOn = false;
    ForEachView([](AAnalysisView& v) { v.ResetTimeAxes(); });
}

ZoomRange AAnalysisDoc::DataTimeRange() const { return TimeRangeOfAxisEnd(dataSet_.timeAxisEnd); }

ZoomRange AAnalysisDoc::TimeRangeOfAxisEnd(double end) {
    // Handled first because clamp passes NaN through, and converting NaN to an integer is
    // undefined.
    if (std::isnan(end)) return {0, 1};
    // A file within its first second still gets an axis of one second (to = from + 1).
    const auto to = static_cast<std::int32_t>(std::clamp(end, -1e9, 1e9));
    return {0, std::max(to, 1)};
}

StatusTexts AAnalysisDoc::StatusBar() const { return StatusBarTexts(dataSet_, options_.eventView); }

}  // namespace ae
