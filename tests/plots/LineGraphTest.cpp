// Line graph and histogram: binning, sums, cumulation, y max, bars.
#include <QPainter>
#include <QTest>

#include "PlotRig.h"

using namespace ae;
using namespace ae::test;

namespace {
constexpr QRgb kBlack = 0x000000, kHits = 0x00FF00;

std::vector<DispHit> HitsOverTime(int n, std::uint64_t stepUs = 10000, unsigned channel = 1) {
    std::vector<DispHit> v;
    for (int i = 0; i < n; ++i) v.push_back(At(5, 5, channel, Us(stepUs * static_cast<std::uint64_t>(i))));
    return v;
}
}  // namespace

class LineGraphTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseEnglishQuietly(); }
    void cumulativeHitCount_data() {
        QTest::addColumn<int>("hits");
        QTest::addColumn<uint>("yMax");
        QTest::newRow("37") << 37 << 37u;
        QTest::newRow("251") << 251 << 260u;
        QTest::newRow("1234") << 1234 << 1300u;
    }
    void cumulativeHitCount() {
        QFETCH(int, hits);
        QFETCH(uint, yMax);
        PlotRig rig;
        rig.options.viewType = 2;
        rig.Load(HitsOverTime(hits));
        auto* g = rig.Make<TLMLineGraph>(kParTime, 0, 100, kParCount, 0, 100);
        g->SetBinning(400, 400, kSumSum, 0, kCumMinMax, 0);
        g->Redraw();
        QCOMPARE(g->curveCount, 1u);
        QCOMPARE(g->binCount, std::uint32_t(kRight - kLeft));
        QCOMPARE(g->Bin(0, g->binCount - 1).value, float(hits));
        QCOMPARE(g->yMax, yMax);
        // The staircase reaches the top of the curve at the last hit's column and stays there.
        const int top = kBottom - static_cast<int>(hits * g->yScale);
        QCOMPARE(Px(g, kRight - 5, top), kHits);
        QCOMPARE(Px(g, kRight - 5, top - 1), kBlack);
    }

    // The bins of a time axis found by runs of ticks are those of the pass that works out the
    // bin of every hit (a time window over the whole test takes that pass): hits on and next
    // to the bin edges and past the axis, in time order and shuffled past the bisection budget.
    void timeBinsByRuns_data() {
        QTest::addColumn<bool>("shuffled");
        QTest::newRow("in time order") << false;
        QTest::newRow("shuffled") << true;
    }
    void timeBinsByRuns() {
        QFETCH(bool, shuffled);
        const std::vector<DispHit> hits = HitsAtTimeEdges(100.0 / (kRight - kLeft) * kTicksPerSecond, shuffled);
        PlotRig rig;
        rig.options.viewType = 0;  // a curve per channel
        rig.Load(hits);
        auto* g = rig.Make<TLMLineGraph>(kParTime, 0, 100, kParCount, 0, 100);
        g->SetBinning(400, 400, kSumSum, 0, kCumNone, 0);
        g->ComputeBins();
        const std::vector<TBin> byRuns = g->bins;
        rig.options.timeWindowOn = true;
        rig.options.timeFrom = 0;
        rig.options.timeTo = 1000;
        g->ComputeBins();
        QCOMPARE(byRuns.size(), g->bins.size());
        float binned = 0;
        for (std::size_t i = 0; i < byRuns.size(); ++i) {
            QCOMPARE(byRuns[i].hits, g->bins[i].hits);
            QCOMPARE(byRuns[i].value, g->bins[i].value);
            binned += byRuns[i].hits;
        }
        QVERIFY(binned > 5000 && binned < static_cast<float>(hits.size()));  // the hits past 100 s are left out
    }

    void sumTypes_data() {
        QTest::addColumn<int>("sumType");
        QTest::addColumn<float>("value");
        QTest::newRow("ignore") << int(kSumIgnore) << 0.0f;
        QTest::newRow("ave") << int(kSumAve) << 30.0f;
        QTest::newRow("max") << int(kSumMax) << 40.0f;
        QTest::newRow("min stays at 0") << int(kSumMin) << 0.0f;
        QTest::newRow("sum") << int(kSumSum) << 90.0f;
    }
    void sumTypes() {
        QFETCH(int, sumType);
        QFETCH(float, value);
        PlotRig rig;
        rig.options.viewType = 2;
        rig.Load({At(5, 20), At(5, 30), At(5, 40), At(100, 99)});
        auto* g = rig.Make<TLMHistgrGraph>(kParCounts, 0, 100, kParEnergy, 0, 250);
        g->SetBinning(10, 0, sumType, 0, kCumNone, 0);
        g->Redraw();
        QCOMPARE(g->Bin(0, 0).value, value);
        QCOMPARE(g->Bin(0, 0).hits, 3.0f);
        QCOMPARE(g->Bin(0, 9).hits, 1.0f);  // x max falls into the last bin
        if (sumType == kSumMin || sumType == kSumIgnore) QCOMPARE(g->yMax, 250u);  // a peak of 0 keeps y max
    }

    void cumulationTypes_data() {
        QTest::addColumn<int>("cumType");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<uint>("yMax");
        QTest::newRow("none") << int(kCumNone) << QList<float>{1, 0, 2, 0} << 2u;
        QTest::newRow("min-max") << int(kCumMinMax) << QList<float>{1, 1, 3, 3} << 3u;
        QTest::newRow("max-min") << int(kCumMaxMin) << QList<float>{3, 2, 2, 0} << 3u;
    }
    void cumulationTypes() {
        QFETCH(int, cumType);
        QFETCH(QList<float>, values);
        QFETCH(uint, yMax);
        PlotRig rig;
        rig.options.viewType = 2;
        rig.Load({At(5, 1), At(25, 1), At(26, 1)});
        auto* g = rig.Make<TLMHistgrGraph>(kParCounts, 0, 40, kParCount, 0, 100);
        g->SetBinning(4, 0, kSumSum, 0, cumType, 0);
        g->Redraw();
        for (int j = 0; j < 4; ++j) QCOMPARE(g->Bin(0, j).value, values[j]);
        QCOMPARE(g->yMax, yMax);
    }

    void histogramBars() {
        PlotRig rig;
        rig.Load({At(25, 1), At(25, 1), At(26, 1), At(29, 1), At(55, 1), At(56, 1)});
        auto* g = rig.Make<TLMHistgrGraph>(kParCounts, 0, 100, kParCount, 0, 100);
        g->SetBinning(10, 0, kSumSum, 0, kCumNone, 0);
        g->Redraw();
        QCOMPARE(g->yMax, 4u);
        // 12.5 pixels per bar: bin 2 covers columns 80..91 up to the top, bin 5 columns 117..129
        // up to half height.
        QCOMPARE(Px(g, 80, kTop + 2), kHits);
        QCOMPARE(Px(g, 91, kBottom - 1), kHits);
        QCOMPARE(Px(g, 92, kBottom - 1), kBlack);
        QCOMPARE(Px(g, 79, kBottom - 1), kBlack);
        QCOMPARE(Px(g, 120, kBottom - 44), kHits);
        QCOMPARE(Px(g, 120, kBottom - 47), kBlack);
        QCOMPARE(Px(g, 100, kBottom - 5), kBlack);
    }

    // Bars of neighbouring bins meet without a seam, and no bar leaves the plot area.
    void histogramBarsJoinAndStayInside() {
        PlotRig rig;
        std::vector<DispHit> hits;
        for (unsigned c = 0; c < 145; ++c) hits.push_back(At(c, 1));
        rig.Load(hits);
        // 145 bins over 125 columns: bin edges fall on whole pixels where the two roundings of
        // an edge part.
        auto* g = rig.Make<TLMHistgrGraph>(kParCounts, 0, 145, kParCount, 0, 100);
        g->SetBinning(145, 0, kSumSum, 0, kCumNone, 0);
        g->Redraw();
        for (int x = kLeft; x < kRight; ++x) QVERIFY2(Px(g, x, kBottom - 1) == kHits, qPrintable(QString::number(x)));

        // Max-min cumulation on a linear axis draws every bin, the empty ones too; with y min
        // above 0 theirs would reach below the axis.
        PlotRig low;
        low.Load({At(5, 1), At(6, 1), At(75, 1)});
        auto* h = low.Make<TLMHistgrGraph>(kParCounts, 0, 100, kParCount, 1, 100);
        h->SetBinning(10, 0, kSumSum, 0, kCumMaxMin, 0);
        h->Redraw();
        for (int y = kBottom + 1; y < h->image.height(); ++y)
            for (int x = 0; x < h->image.width(); ++x)
                QVERIFY2(Px(h, x, y) != kHits, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QCOMPARE(Px(h, kLeft + 2, kBottom - 1), kHits);  // the first bins' bars are there
    }

    // Both kinds label their own y axis: y max and four divisions, right-aligned, no overlap test.
    void ownYLabels_data() {
        QTest::addColumn<bool>("log");
        QTest::addColumn<int>("labels");
        QTest::newRow("linear") << false << 5;
        QTest::newRow("log: y max and the decades between") << true << 3;  // 1000, 100, 10
    }
    void ownYLabels() {
        QFETCH(bool, log);
        QFETCH(int, labels);
        PlotRig rig;
        rig.options.viewType = 2;
        std::vector<DispHit> hits(600, At(5, 1));
        rig.Load(hits);
        auto* g = rig.Make<TLMHistgrGraph>(kParCounts, 0, 100, kParCount, 0, 100, false, log);
        g->SetBinning(10, 0, kSumSum, 0, kCumNone, 0);
        g->Redraw();
        QCOMPARE(g->yMax, log ? 1000u : 600u);
        const auto& boxes = g->labelBoxes;
        QVERIFY(static_cast<int>(boxes.size()) > labels);
        for (auto it = boxes.end() - labels; it != boxes.end(); ++it) QCOMPARE(it->right() + 1, kLeft - 8);
    }

    // One curve per channel in view type 0; first hits only in event view, counted afresh.
    // Outside the channel view only the first curve holds hits; the empty ones draw one line
    // along the bottom, drawn once: the image is the one of drawing every curve.
    void emptyCurvesDrawTheirLineOnce() {
        PlotRig rig;
        rig.options.viewType = 1;
        rig.Load(HitsOverTime(50, 20000));
        auto* g = rig.Make<TLMLineGraph>(kParTime, 0, 100, kParCount, 0, 100);
        g->SetBinning(400, 400, kSumSum, 0, kCumMinMax, 0);
        g->Redraw();
        QCOMPARE(g->curveCount, 128u);
        QCOMPARE(g->filledCurves, 1u);
        auto curves = [&] {
            QImage img(g->image.size(), QImage::Format_RGB32);
            img.fill(kBlack);
            QPainter p(&img);
            g->DrawCurves(img, p);
            return img;
        };
        const QImage once = curves();
        g->filledCurves = g->curveCount;
        const QImage every = curves();
        QCOMPARE(once, every);
        QCOMPARE(once.pixel(kRight - 5, kBottom) & 0xFFFFFFu, kHits);  // the empty curves' line
    }

    void curvesAndEvents() {
        PlotRig rig;
        rig.options.viewType = 0;
        rig.options.eventView = true;
        rig.Load({At(5, 1, 2, Us(100000)), At(5, 1, 3, Us(100100)), At(5, 1, 3, Us(900000))});
        auto* g = rig.Make<TLMLineGraph>(kParCounts, 0, 125, kParCount, 0, 100);
        g->SetBinning(0, 0, kSumSum, 0, kCumNone, 0);
        for (int pass = 0; pass < 2; ++pass) {
            g->Redraw();
            QCOMPARE(rig.ds.eventCount, 2);
        }
        QCOMPARE(g->curveCount, 128u);
        QCOMPARE(g->Bin(1, 5).hits, 1.0f);  // channel 2
        QCOMPARE(g->Bin(2, 5).hits, 1.0f);  // channel 3: its second hit of the first event is left out
        QCOMPARE(g->Bin(0, 5).hits, 0.0f);
    }
};

QTEST_MAIN(LineGraphTest)
#include "LineGraphTest.moc"
