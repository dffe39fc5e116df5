#pragma once
// Frames and channel lists given as text (command line):
//   FRAME  XPAR:XMIN:XMAX,YPAR:YMIN:YMAX  parameters by code (1, 256 …) or axis name ("Time",
//          "Amplitude", "Rise Time" …; case and spaces ignored)
//   LIST   1-4,7,9-12                     channels 1..128
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "selection/TFrame.h"

namespace ae {

// Malformed frame, parameter or channel text; what() is the message for the user.
class EFrameArg : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A parameter code by number or by axis name; throws EFrameArg for anything else.
std::uint32_t ParseParamName(const std::string& text);
// A frame with the given value ranges and `channels` as its channel mask; min > max is an
// error. Throws EFrameArg.
TFrame ParseFrameArg(const std::string& text, const ChannelMask& channels = ChannelMask::All());
// Throws EFrameArg on a bad token, a channel outside 1..128, a reversed range or empty text.
ChannelMask ParseChannelList(const std::string& text);
// "1-4,7,9-12": ranges of consecutive channels as first-last, separated by ",".
std::string FormatChannelList(const ChannelMask& channels);

class TCommonData;
struct SelectionView;
// Parses every frame text (with the view's checked channels as channel masks) and adds the
// frames in order. Throws EFrameArg on bad text or more than 8 frames (nothing added then);
// ELMData from event-mode application propagates.
void AddFrameArgs(TCommonData& cd, const SelectionView& view, const std::vector<std::string>& frameTexts);

}  // namespace ae
