#pragma once
// Frame finishing and the Sets-menu commands: each changes the selection state and writes its
// protocol line. Redrawing the plots and refreshing the status bar is the caller's part.
#include <string>
#include <vector>

#include "selection/TCommonData.h"

namespace ae {

class AProtocol;
class UserPrompt;

// Items of the frame-finish dialog, in order.
enum FrameFinishChoice : int {
    kDeleteAllExceptNew = 0,
    kIgnoreNewFrame = 1,
    kGroupAndAddNew = 2,
    kGroupOrAddNew = 3,
};
// Built-in texts of the frame-finish dialog (the window's language section overrides them).
inline constexpr const char* kFrameFinishCaption = "Warning";
inline constexpr const char* kFrameFinishLabel = "The allowable amount of Frames is exceeded. ";
inline constexpr const char* kFrameFinishGroupCaption = " Choose one of the folowing: ";
std::vector<std::string> FrameFinishItems();

// "New selection:\t<x name>(<min>-<max>) - <y name>(<min>-<max>); Events: Yes; Chans: 1-4…"
std::string NewSelectionLine(const TFrame& frame, const std::string& xName,
                             const std::string& yName, const SelectionView& view);

// Turns a released rubber band into a frame (rectangle normalised, value ranges from the
// plot, the checked channels as its mask). Without Shift the new frame replaces all frames;
// with Shift it is added, and a ninth frame asks through prompt.Choose (closed without OK:
// the new frame is ignored). Time-order errors of event mode propagate as ELMData.
void FinishFrame(TCommonData& cd, const SelectionView& view, const TFramePlot& plot, TRect rect,
                 TPoint anchor, bool shift, UserPrompt& prompt, AProtocol& protocol);

// Sets menu.
void SetsDeleteAllFrames(TCommonData& cd, AProtocol& protocol);
void SetsGroupFrames(TCommonData& cd, GroupMode mode, AProtocol& protocol);
void SetsDeleteGrouped(TCommonData& cd, AProtocol& protocol);
void SetsClearGrouped(TCommonData& cd, AProtocol& protocol);
// Removes all frames with their marks, then asks "StrUndelData" / "StrWarning".
void SetsUndeleteData(TCommonData& cd, UserPrompt& prompt, AProtocol& protocol);
void SetsInvertGrouped(TCommonData& cd, AProtocol& protocol);
void SetsInvertDeleted(TCommonData& cd, AProtocol& protocol);
void SetsUndeleteFramed(TCommonData& cd);
// Event view switched (either way): all frames go with their marks, no protocol line.
void RemoveAllFrames(TCommonData& cd);

}  // namespace ae
