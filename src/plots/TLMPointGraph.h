#pragma once
// The point plot: every selected hit as a point at (x parameter, y parameter), written
// straight into the image's pixel rows. Three passes: deleted hits, the main pass in the
// colours of the view type, and the framed and grouped hits over it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plots/TLMGraph.h"

namespace ae {

class TLMPointGraph : public TLMGraph {
    Q_OBJECT
public:
    TLMPointGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* plotList, int index);
    ~TLMPointGraph() override;

    // The colour last written at each pixel, all bits = none (points over one pixel): one cell
    // a pixel of the image.
    std::unique_ptr<std::uint32_t[]> pixelMemo;
    std::size_t memoCells = 0;
    std::vector<QRgb*> rowTable;

    void DrawData(QImage& img, QPainter& p) override;

    void DrawDeletedPass(QImage& img);
    void DrawMainPass(QImage& img);
    void DrawSelectionPass(QImage& img);
    // The main pass of fields follows a load into an image of its own, laid over the plot's
    // by the next main pass.
    bool FollowLoad(const LoadWatch& watch) override;

private:
    int PointSize() const;
    // Fits the memo and the row table to the image, the memo cleared unless the pass clears
    // it; false when there is nothing to draw on.
    bool BeginPass(QImage& img, bool clearMemo = true);
    struct FollowedPoints;
    // With a watch: only the pass of fields, over the load's records, into followed_.
    bool MainPass(QImage& img, const LoadWatch* follow);
    std::unique_ptr<FollowedPoints> followed_;
};

}  // namespace ae
