#pragma once
// The analysis document: the one owner of what the analysis program works on (the data set,
// the selection state with its frames, the test setup, the protocol and the options with the
// view state and the zoom stack), and the main window's operations on it as plain calls.
// Windows are views of it: they take it by reference, register an AAnalysisView and redraw
// when told.
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/LMDataSet.h"
#include "evaluation/ATestSetup.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"

namespace ae {

class UserPrompt;
class TFramePlot;

// What a window showing the document is told. Every call has an empty default.
class AAnalysisView {
public:
    virtual ~AAnalysisView() = default;
    // The data set was replaced (or cleared by a failed open): pages are rebuilt.
    virtual void DataSetChanged() {}
    // Every plot needs drawing again.
    virtual void RedrawAll() {}
    // Time plots show [from, to] s.
    virtual void SetTimeRangeAll(std::int32_t /*from*/, std::int32_t /*to*/) {}
    // Time plots go back to their start range: [0, trunc(timeAxisEnd)] of the data set when
    // the options take the time axis from the data file, else each plot's configured range.
    virtual void ResetTimeAxes() {}
    // The status-bar counters changed.
    virtual void RefreshStatus() {}
};

// View type of the plots (option ViewType).
enum ViewType : std::int32_t { kViewColoredChannels = 0, kViewColoredAmount = 1, kViewDependences = 2 };

class AAnalysisDoc {
public:
    // Messages and questions of the operations go to `prompt`, which must outlive the document.
    explicit AAnalysisDoc(UserPrompt& prompt);
    AAnalysisDoc(const AAnalysisDoc&) = delete;
    AAnalysisDoc& operator=(const AAnalysisDoc&) = delete;

    // The state.
    LMDataSet& DataSet() { return dataSet_; }
    const LMDataSet& DataSet() const { return dataSet_; }
    TCommonData& Selection() { return common_; }
    const TCommonData& Selection() const { return common_; }
    ATestSetup& Setup() { return setup_; }
    const ATestSetup& Setup() const { return setup_; }
    AProtocol& Protocol() { return protocol_; }
    const AProtocol& Protocol() const { return protocol_; }
    AOptions& Options() { return options_; }
    const AOptions& Options() const { return options_; }
    UserPrompt& Prompt() const { return prompt_; }
    // A data file is loaded and holds records.
    bool HasRecords() const { return dataSet_.IsLoaded() && dataSet_.RecordCount() > 0; }

    // The view switches as the selection operations and listings read them: event view,
    // shadow hits, show deleted, the time window and the checked channels of the options,
    // MPT and lockout of the test setup. Built on every call; nothing keeps a copy.
    SelectionView View() const;

    // Views are told about changes until they are removed (a view removes itself before it
    // is destroyed).
    void AddView(AAnalysisView& view);
    void RemoveView(AAnalysisView& view);

    // Files. Open loads the file into the data set: a text error ("Data file doesn't exist",
    // "Unknown data type..") is shown as it stands, any other load error as "StrFileLoadErr",
    // both in a warning box, and false is returned with the data set cleared; on success the
    // protocol gets "Data loaded\t<path>". Either way the views are told DataSetChanged.
    bool Open(const std::string& path);
    // The same with the loading done by `load` (the command line loads on another thread
    // while it builds its pages); its errors are shown as those of LoadDataSet.
    bool Open(const std::string& path, const std::function<void(LMDataSet&)>& load);
    // Save writes the loaded file without its deleted records. A failure is shown (caption
    // "StrError") and false returned, with no protocol line; on success "Data saved\t<path>"
    // and RedrawAll.
    bool Save(const std::string& destName);

    // A rubber band released on a plot becomes a frame (Shift adds it); records out of time
    // order in event mode are shown as the time-order message. Redraw and status refresh.
    void FinishFrame(const TFramePlot& plot, TRect rect, TPoint anchor, bool shift);
    // A time zoom drawn on a plot: [from, to] becomes the time window, is pushed on the zoom
    // stack and set on every time plot; RedrawAll.
    void ZoomTime(std::int32_t from, std::int32_t to);
    // A zoom drawn on one plot only (Alt): just pushed on the zoom stack.
    void PushZoom(std::int32_t from, std::int32_t to);

    // Sets menu; each writes its protocol line, then RedrawAll and a status refresh.
    void AddToGroupedOr();
    void AddToGroupedAnd();
    void DeleteAllFrames();
    void ClearGrouped();
    void InvertGrouped();
    void DeleteGrouped();
    // Removes the frames, then asks "StrUndelData"; undeletes on Yes.
    void UndeleteData();
    void UndeleteFramed();
    void InvertDeleted();

    // Data menu switches.
    void SetViewType(std::int32_t viewType);  // RedrawAll
    // Event view on or off: all frames go with their marks; RedrawAll and status refresh.
    void ToggleEventView();
    // Shadow hits on or off; with event view on, RedrawAll and status refresh.
    void ToggleShadowHits();
    void ToggleShowDeleted();    // RedrawAll
    void ToggleShowTimeMarks();  // RedrawAll
    void ToggleZoomMode();
    bool ZoomMode() const { return !options_.zoomOff; }
    // The test setup changed (its dialog's OK): RedrawAll.
    void SetupChanged();

    // Channels panel. "Refresh": the panel's boxes (bit 0 is channel 1) become the checked
    // channels; RedrawAll. "All": the value every box is to be set to; the next call gives
    // the other one (false first: clear all, then check all). The plots change only with
    // Refresh.
    void RefreshChannels(const std::bitset<kChannelCount>& boxes);
    bool AllChannelsToggle();

    // Time axes and the zoom stack (whole seconds).
    // UnZoom: nothing on an empty stack; else pops it; an empty stack then resets the time
    // axes, otherwise the range now on top becomes the time window's range and is set on
    // every time plot; RedrawAll. False when the stack was empty.
    bool UnZoom();
    // With [a, b] on top: w = b - a (3 when it is 1 or 2), step = w / 3; [a + step, b + step]
    // (Scroll Left: [a - step, b - step], or [0, b - a] when a - step < 0) becomes the time
    // window's range, is pushed and set on every time plot; RedrawAll. Nothing on an empty
    // stack; the new range otherwise.
    std::optional<ZoomRange> ScrollRight();
    std::optional<ZoomRange> ScrollLeft();
    // With records loaded: the time axes back to their start range, RedrawAll (the zoom
    // stack is kept). False without records.
    bool RefreshToStart();
    // The zoom dialog's time window: set on every time plot; RedrawAll.
    void SetTimeWindow(std::int32_t from, std::int32_t to);
    // Time window off, then the views reset their time axes.
    void ResetTimeAxes();
    // The time axes' start range from the data file: [0, trunc(timeAxisEnd)], at least [0, 1].
    ZoomRange DataTimeRange() const;
    // The same for a data set whose timeAxisEnd is `end`.
    static ZoomRange TimeRangeOfAxisEnd(double end);

    // Status-bar panels 1 to 5.
    StatusTexts StatusBar() const;

    // Tells every view (the operations above do it themselves).
    void NotifyRedraw();
    void NotifyStatus();

private:
    template <class F>
    void ForEachView(F f);
    void AfterSelectionChange();
    // The time window's range, pushed and set on every time plot; RedrawAll.
    void ShowZoomed(ZoomRange range);

    UserPrompt& prompt_;
    AOptions options_;
    ATestSetup setup_;
    AProtocol protocol_;
    LMDataSet dataSet_;
    TCommonData common_;
    bool allChannels_ = false;
    std::vector<AAnalysisView*> views_;
};

}  // namespace ae
