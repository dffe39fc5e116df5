#pragma once
// The point plot: every selected hit as a point at (x parameter, y parameter), written
// straight into the image's pixel rows. Three passes: deleted hits, the main pass in the
// colours of the view type, and the framed and grouped hits over it.
#include <array>
#include <cstdint>
#include <vector>

#include "plots/TLMGraph.h"

namespace ae {

class TLMPointGraph : public TLMGraph {
    Q_OBJECT
public:
    TLMPointGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* plotList, int index);

    std::vector<std::uint32_t> pixelMemo;  // colour last written at each pixel; all bits = none (points over one pixel)
    std::vector<QRgb*> rowTable;

    void DrawData(QImage& img, QPainter& p) override;

    void DrawDeletedPass(QImage& img);
    void DrawMainPass(QImage& img);
    void DrawSelectionPass(QImage& img);

private:
    int PointSize() const;
    // Fits the memo and the row table to the image; false when there is nothing to draw on.
    bool BeginPass(QImage& img);
};

}  // namespace ae
