/*
 * Carries out frame finishing and the Sets commands on the shared selection state and reports to
 * the protocol. A finished rubber band becomes a TFrame, which replaces the present frames, joins
 * them, or waits for the user's choice when the slots are full. Frames and the marks they leave in
 * the data set are separate state, so removing frames is usually paired with clearing marks.
 * Commands tolerate a missing data set, and those that report a count then give 0.
 */
#include "selection/SelectionCommands.h"

#include <cstdio>

#include "selection/FrameArgs.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae {

namespace {

std::string Fixed2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string GroupedLine(std::int32_t n, GroupMode mode) {
    return "Existing selections (" + std::to_string(n) +
           (mode == kGroupAnd ? ") grouped by AND..." : ") grouped by OR...");
}

void ClearMarks(TCommonData& cd) {
    if (cd.dataSet) ClearFrameMarks(*cd.dataSet);
}

// The order matters: grouping needs the old frames still present, and the new frame is added last
// so that it takes no part in the grouping. Marks are cleared before AddFrame so that the new
// frame's own marks are not wiped.
void GroupAndAddNew(TCommonData& cd, const SelectionView& view, const TFrame& frame, GroupMode mode,
                    AProtocol& protocol) {
    const std::int32_t n = cd.GroupFrames(mode);
    protocol.AddLine(GroupedLine(n, mode));
    cd.DeleteAllFrames();
    ClearMarks(cd);
    cd.AddFrame(frame, view);
}

// The cleaning line appears only if frames were deleted. Both lines are written before AddFrame,
// so they remain in the protocol if it throws.
void ReplaceAllFrames(TCommonData& cd, const SelectionView& view, const TFrame& frame,
                      const std::string& line, AProtocol& protocol) {
    if (cd.DeleteAllFrames() > 0) protocol.AddLine("All existing selections cleaned...");
    protocol.AddLine(line);
    ClearMarks(cd);
    cd.AddFrame(frame, view);
}

}  // namespace

// The position of each text is the number Choose returns, so the order must match
// FrameFinishChoice.
std::vector<std::string> FrameFinishItems() {
    return {"Delete all Frames, except new one", "Ignore new Frame",
            "Groop existing Frames with \"AND\", add new Frame",
            "Groop existing Frames with \"OR\", add new Frame"};
}

// Channels, event state and time window come from the view, not from the frame.
std::string NewSelectionLine(const TFrame& frame, const std::string& xName,
                             const std::string& yName, const SelectionView& view) {
    std::string s = "New selection:\t" + xName + "(" + Fixed2(frame.xMin) + "-" +
                    Fixed2(frame.xMax) + ") - " + yName + "(" + Fixed2(frame.yMin) + "-" +
                    Fixed2(frame.yMax) + "); " + "Events: " + (view.eventView ? "Yes; " : "No; ") +
                    "Chans: " + FormatChannelList(view.checkedChannels);
    if (view.timeWindow.on)
        s += "; Time range filter: " + Fixed2(view.timeWindow.from) + " - " +
             Fixed2(view.timeWindow.to);
    return s;
}

void FinishFrame(TCommonData& cd, const SelectionView& view, const TFramePlot& plot, TRect rect,
                 TPoint anchor, bool shift, UserPrompt& prompt, AProtocol& protocol) {
    TFrame f;
    // Normalising first makes left/right and top/bottom ordered whatever the drag direction; the
    // value ranges below depend on it.
    f.rect = rect.Normalized();
    f.anchor = anchor;
    f.owner = &plot;
    f.xParam = plot.FrameXParam();
    f.yParam = plot.FrameYParam();
    f.xMin = plot.FrameXValueAt(f.rect.left);
    f.xMax = plot.FrameXValueAt(f.rect.right);
    // Screen y grows downwards, so the bottom edge supplies the minimum and the top edge the
    // maximum.
    f.yMin = plot.FrameYValueAt(f.rect.bottom);
    f.yMax = plot.FrameYValueAt(f.rect.top);
    f.channels = view.checkedChannels;
    const std::string line = NewSelectionLine(f, plot.FrameXName(), plot.FrameYName(), view);

    if (!shift) {
        ReplaceAllFrames(cd, view, f, line, protocol);
        return;
    }
    if (!cd.frames.Full()) {
        // The line is logged only when AddFrame reports success.
        if (cd.AddFrame(f, view)) protocol.AddLine(line);
        return;
    }
    switch (prompt.Choose(kFrameFinishCaption, FrameFinishItems(), kDeleteAllExceptNew)) {
        case kDeleteAllExceptNew: ReplaceAllFrames(cd, view, f, line, protocol); break;
        case kGroupAndAddNew: GroupAndAddNew(cd, view, f, kGroupAnd, protocol); break;
        case kGroupOrAddNew: GroupAndAddNew(cd, view, f, kGroupOr, protocol); break;
        default: break;  // "Ignore new Frame", or the dialog closed without OK
    }
}

void SetsDeleteAllFrames(TCommonData& cd, AProtocol& protocol) {
    if (!cd.HasFrames()) return;
    protocol.AddLine("Existing selections cleaned...");
    cd.DeleteAllFrames();
    ClearMarks(cd);
}

void SetsGroupFrames(TCommonData& cd, GroupMode mode, AProtocol& protocol) {
    if (!cd.HasFrames()) return;
    // The frames must still exist here; they are deleted only after their grouping has been
    // counted and logged.
    const std::int32_t n = cd.GroupFrames(mode);
    protocol.AddLine(GroupedLine(n, mode));
    cd.DeleteAllFrames();
}

void SetsDeleteGrouped(TCommonData& cd, AProtocol& protocol) {
    const std::int32_t n = cd.dataSet ? DeleteGrouped(*cd.dataSet) : 0;
    protocol.AddLine("Grouped data (" + std::to_string(n) + ") deleted...");
}

void SetsClearGrouped(TCommonData& cd, AProtocol& protocol) {
    protocol.AddLine("Grouped data cleaned...");
    if (cd.dataSet) ClearGrouped(*cd.dataSet);
}

void SetsUndeleteData(TCommonData& cd, UserPrompt& prompt, AProtocol& protocol) {
    // The frames go before the question is asked, so answering No keeps the deleted data as it is
    // but does not bring the frames back.
    RemoveAllFrames(cd);
    if (!prompt.AskYesNo(LangText("StrWarning"), LangText("StrUndelData"))) return;
    protocol.AddLine("Deleted data undeleted...");
    if (cd.dataSet) UndeleteAll(*cd.dataSet);
}

void SetsInvertGrouped(TCommonData& cd, AProtocol& protocol) {
    const std::int32_t n = cd.dataSet ? InvertGrouped(*cd.dataSet) : 0;
    protocol.AddLine("Grouped data (" + std::to_string(n) + ") inverted...");
}

void SetsInvertDeleted(TCommonData& cd, AProtocol& protocol) {
    const std::int32_t n = cd.dataSet ? InvertDeleted(*cd.dataSet) : 0;
    protocol.AddLine("All Deleted data (" + std::to_string(n) + ") inverted...");
}

void SetsUndeleteFramed(TCommonData& cd) {
    if (cd.dataSet) UndeleteFramed(*cd.dataSet);
}

// Unlike SetsDeleteAllFrames, this does not stop when there are no frames, so marks are cleared in
// that case too.
void RemoveAllFrames(TCommonData& cd) {
    cd.DeleteAllFrames();
    ClearMarks(cd);
}

}  // namespace ae
