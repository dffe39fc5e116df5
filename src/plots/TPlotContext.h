#pragma once
// What every plot of the analysis program reads and calls outside itself: the analysis
// document (and, for the drawing passes, its options with the view state, test setup,
// selection object and protocol), the user, and the page-wide operations of the page control.
#include <QImage>
#include <cstddef>
#include <functional>
#include <string>

#include "analysis/AAnalysisDoc.h"
#include "datafiles/LMShortHit.h"

namespace ae {

class ThreadCrew;

struct TPlotContext {
    // The document the plots show; zooming and frame finishing go through it.
    AAnalysisDoc* doc = nullptr;
    // Parts of the document.
    AOptions* options = nullptr;
    ATestSetup* setup = nullptr;
    TCommonData* common = nullptr;
    AProtocol* protocol = nullptr;
    UserPrompt* prompt = nullptr;
    // The page grid of the current diagram system.
    int gridCols = 1;
    int gridRows = 1;
    // A data pass splits into ranges of at least this many records, one thread each.
    std::size_t minRangeRecords = std::size_t{1} << 18;
    // Passes of a page's plots swept together take this many records at a time (256 KiB of
    // them, which the core's cache holds for all the passes).
    std::size_t sweepChunkRecords = (std::size_t{256} << 10) / sizeof(LMShortHit);
    // Threads kept to draw the plots of a page together (threads started for each drawing
    // without).
    ThreadCrew* textThreads = nullptr;

    std::function<void(const std::string&)> showStatus;  // status-bar panel 0
    std::function<void()> pagePainted;                   // a page or a plot was redrawn on screen
    // The copy dialog for the plot of that title: may change PrnWidth, PrnHeight and PrnDPI;
    // true on OK.
    std::function<bool(AOptions&, const std::string& title)> askCopySize;
    // Puts the copied image on the clipboard; the system clipboard when empty.
    std::function<void(const QImage&)> putClipboard;
};

// A context on the parts of `doc`, asking the user through the document's prompt.
inline TPlotContext ContextOf(AAnalysisDoc& doc) {
    TPlotContext c;
    c.doc = &doc;
    c.options = &doc.Options();
    c.setup = &doc.Setup();
    c.common = &doc.Selection();
    c.protocol = &doc.Protocol();
    c.prompt = &doc.Prompt();
    return c;
}

}  // namespace ae
