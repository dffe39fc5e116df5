#pragma once
// What the small dialogs of the analysis program read and check, without widgets: the time
// window typed by numbers and the size of a plot's clipboard image.
#include <cstdint>
#include <string>

#include "shell/AOptions.h"

namespace ae {

// The zoom dialog's two numbers, both read before anything changes.
struct ZoomInput {
    bool ok = false;
    int badField = -1;     // 0 the minimum, 1 the maximum, -1 none
    std::string message;   // ready text when not ok
    ZoomRange range;       // whole seconds, from < to
};
// Refuses a text that is not a whole number ("StrNotInteger"), a negative time
// ("StrZoomNegative") and a minimum above the maximum ("StrZoomFromAfterTo"); equal times
// give [t, t + 1].
ZoomInput ParseZoomInput(const std::string& fromText, const std::string& toText);
// Time window on with the range, which is pushed on the zoom stack.
void ApplyZoomRange(AOptions& options, ZoomRange range);

// Limits of the copy dialog's sizes, mm.
inline constexpr int kCopySizeMin = 30;
inline constexpr int kCopySizeMax = 300;
// Pixels of a side of the clipboard image: millimetres × DPI / 25.
inline int ClipboardPixels(int millimetres, int dpi) { return millimetres * dpi / 25; }
// Radio item of a DPI: 100 the first, 300 the third, anything else the second.
int DpiItem(int dpi);
// DPI of a radio item: 100, 200, 300; 200 when none is chosen.
int DpiOfItem(int item);

}  // namespace ae
