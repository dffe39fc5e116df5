#pragma once
// The render command in two halves: the command line (no Qt) checks the arguments and starts
// loading the data file, and the painter (Qt, loaded as the module "lumetra-render.so" beside
// the program or in its library folder) sets up the application and the pages while the file
// loads, then paints, encodes and writes the page.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Lumetra.h"
#include "evaluation/ATestSetup.h"

namespace ae {
class LMDataSet;
class LoadWatch;
}

namespace ae::cli {

struct RenderArgs {
    std::string file;
    std::string png;
    std::string zip;
    std::string diagrams;
    std::string setup;
    std::string size = "1600x900";
    int page = 1;
    int scheme = 3;
    int view = 1;
    bool events = false;
    bool shadows = false;
    bool axes = false;
    std::string timeMarks = "on";
    bool grid = false;
    int pointSize = 0;  // 0: the options' default
    bool showDeleted = false;
    std::vector<std::string> frames;
    std::string channels;
};

// What the painter gets: the checked arguments, the page size, the test setup, and the data
// set of the load that is running, handed over (or its error rethrown) by `takeLoaded`, whose
// records the plots may follow on `watch` before that. The painter may leave the page's file
// being written on `writing` while it tears down its pages and the data set; a message in
// `writeError` once it has ended is the command's error.
struct RenderJob {
    const RenderArgs& args;
    Context& ctx;
    int width = 0;
    int height = 0;
    ATestSetup setup{};
    std::function<void(LMDataSet&)> takeLoaded{};
    const LoadWatch* watch = nullptr;
    std::string writeError{};
    std::jthread writing{};  // joined first when the job ends
};

// The painter and the version it was built for; a painter of another version is refused.
struct RenderPainter {
    const char* version = nullptr;
    void (*paint)(RenderJob& job) = nullptr;
};

// Called by the painter's half when it is linked in or loaded.
void RegisterRenderPainter(const RenderPainter& painter);

}  // namespace ae::cli
