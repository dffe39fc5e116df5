#pragma once
// What every plot of the analysis program reads and calls outside itself: the options with
// the view state, the test setup, the selection object, the protocol, the user, and the
// page-wide operations of the page control.
#include <QImage>
#include <functional>
#include <string>

namespace ae {

class AOptions;
class ATestSetup;
class TCommonData;
class AProtocol;
class UserPrompt;

struct TPlotContext {
    AOptions* options = nullptr;
    ATestSetup* setup = nullptr;
    TCommonData* common = nullptr;
    AProtocol* protocol = nullptr;
    UserPrompt* prompt = nullptr;
    // The page grid of the current diagram system.
    int gridCols = 1;
    int gridRows = 1;

    std::function<void(const std::string&)> showStatus;  // status-bar panel 0
    std::function<void()> refreshStatus;                 // counters, after a frame is finished
    std::function<void()> repaintAll;                    // every plot of every page
    std::function<void(int, int)> setTimeRangeAll;       // every time plot of every page
    // The copy dialog: may change PrnWidth, PrnHeight and PrnDPI; true on OK.
    std::function<bool(AOptions&)> askCopySize;
    // Puts the copied image on the clipboard; the system clipboard when empty.
    std::function<void(const QImage&)> putClipboard;
};

}  // namespace ae
