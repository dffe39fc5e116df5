#pragma once
// The line graph and the histogram: the x axis cut into bins, the y values of the hits in each
// bin combined (sum, average, maximum, minimum) and optionally accumulated along x; drawn as a
// polyline or staircase, or as bars. One curve per channel in the channel colours, or one.
#include <cstdint>
#include <memory>
#include <vector>

#include "diagrams/Binning.h"
#include "plots/TLMGraph.h"

namespace ae {

class TLMLineGraph : public TLMGraph {
    Q_OBJECT
public:
    TLMLineGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* plotList, int index);
    ~TLMLineGraph() override;

    std::uint32_t binCount = 0;
    std::uint32_t curveCount = 128;
    // Curves the pass fills; those past them hold no hits and take the colour of the first.
    std::uint32_t filledCurves = 128;
    std::uint16_t xBinNum = 0;
    std::uint16_t yBinNum = 0;
    std::uint16_t xCumType = 0;
    std::uint16_t yCumType = 0;
    std::uint16_t xBinSumType = 0;
    std::uint16_t yBinSumType = 0;
    std::vector<TBin> bins;  // curveCount × binCount, curve-major

    void SetBinning(int xBins, int yBins, int ySumType, int xSumType, int yCum, int xCum);
    // The axes and the binning of the description.
    void Configure(const DiagramDesc& d) override;
    const TBin& Bin(std::uint32_t curve, std::uint32_t j) const { return bins[curve * binCount + j]; }

    virtual void DrawCurves(QImage& img, QPainter& p);
    virtual std::uint32_t BinCount() const;
    void DrawData(QImage& img, QPainter& p) override;

    // Fills the bins from the data set and rescales y max (no drawing).
    void ComputeBins();
    // The binning pass of fields follows a load: its bins wait for the next ComputeBins.
    bool FollowLoad(const LoadWatch& watch) override;

protected:
    // Bar or curve height in pixels of a bin value; false when a log axis skips it.
    bool BinHeight(float v, int& h) const;
    QColor CurveColor(std::uint32_t curve) const;
    void DrawOwnYLabels(QImage& img, QPainter& p);

private:
    struct FollowedBins;
    // With a watch: only the pass of fields, over the load's records, into followed_.
    bool FillBins(const LoadWatch* follow);
    std::unique_ptr<FollowedBins> followed_;
};

class TLMHistgrGraph : public TLMLineGraph {
    Q_OBJECT
public:
    TLMHistgrGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* plotList, int index);

    std::uint32_t BinCount() const override;
    long double XBinScale() const override;
    long double XFromPixel(int px) const override { return TLMGraph::XFromPixel(px); }
    void DrawCurves(QImage& img, QPainter& p) override;
};

}  // namespace ae
