// The plot base and the point plot on off-screen images: axes, passes, colours, mouse.
#include <QPainter>
#include <QTest>
#include <cmath>

#include "PlotRig.h"
#include "diagrams/PlotColors.h"

using namespace ae;
using namespace ae::test;

namespace {
// Plain 0xRRGGBB values with no alpha byte. QImage::pixel() on an RGB32 image returns 0xFF in the
// top byte, so tests that read pixels that way mask with 0xFFFFFF first. Grouped hits and the
// separator lines share one value, so a test cannot tell them apart by colour.
constexpr QRgb kBlack = 0x000000, kHits = 0x00FF00, kShadow = 0x0080FF, kDeleted = 0x383431,
               kGrouped = 0xFFFFFF, kWhite = 0xFFFFFF;
}

// Qt Test runs each private slot as a test, and a slot with a matching _data slot runs once per
// row of its table. Each test builds its own PlotRig, so options and loaded hits do not carry
// over. RubberBand() is reached without a rig, so the drag tests end with a release, which leaves
// it inactive.
class GraphTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseEnglishQuietly(); }
    // The data area is 125 pixels wide, so the range 0..125 puts one unit on one pixel and 62.7 is
    // cut to 62. On the log axis 1..1000 covers three decades: 10 lies at 125 / 3 = 41.67, cut to
    // 41, and 100 at 83.33, cut to 83.
    void mapping_data() {
        QTest::addColumn<bool>("log");
        QTest::addColumn<uint>("min");
        QTest::addColumn<uint>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("pixel");
        QTest::newRow("linear start") << false << 0u << 125u << 0.0 << kLeft;
        QTest::newRow("linear end") << false << 0u << 125u << 125.0 << kRight;
        QTest::newRow("linear middle") << false << 0u << 125u << 62.7 << kLeft + 62;
        QTest::newRow("linear offset") << false << 25u << 150u << 30.0 << kLeft + 5;
        QTest::newRow("log min 0 starts at 1") << true << 0u << 1000u << 1.0 << kLeft;
        QTest::newRow("log value 0 taken as 1") << true << 0u << 1000u << 0.0 << kLeft;
        QTest::newRow("log decade") << true << 1u << 1000u << 10.0 << kLeft + 41;
        QTest::newRow("log two decades") << true << 1u << 1000u << 100.0 << kLeft + 83;
    }
    void mapping() {
        QFETCH(bool, log);
        QFETCH(uint, min);
        QFETCH(uint, max);
        QFETCH(double, value);
        QFETCH(int, pixel);
        PlotRig rig;
        // The same axis on x and y: y pixels count up from the bottom.
        auto* g = rig.Make<TLMPointGraph>(kParCounts, min, max, kParCounts, min, max * 90 / 125, log, false);
        QCOMPARE(g->XToPixel(value), pixel);
        // A logarithmic axis cannot start at 0, so a minimum of 0 is raised to 1 in the plot
        // itself and not just in the conversion.
        if (log) QCOMPARE(g->xMin, std::max(min, 1u));
        // The way back cannot be exact, as the pixel was cut to a whole number. On a linear axis
        // here a pixel is one unit. On the log axis it is a factor of 1000^(1/125), about 1.057,
        // which is why 6 % is allowed.
        const double back = static_cast<double>(g->XFromPixel(pixel));
        const double expected = value == 0 && log ? 1.0 : value;
        QVERIFY2(std::abs(back - expected) <= (log ? expected * 0.06 : 1.0), qPrintable(QString::number(back)));

        // The last two arguments switch the log scale for x and y separately; this plot has it on
        // y at most. The upper bound is scaled by 90 / 125 in whole numbers, so 125 becomes 90 and
        // 150 becomes 108, which suits an area 90 pixels high.
        auto* y = rig.Make<TLMPointGraph>(kParCounts, 0, 125, kParCounts, min, max * 90 / 125, false, log);
        if (!log) {
            QCOMPARE(y->YToPixel(min), kBottom);
            QCOMPARE(y->YToPixel(max * 90 / 125), kTop);
            QVERIFY(std::abs(static_cast<double>(y->YFromPixel(kTop)) - max * 90 / 125) < 1e-9);
        } else {
            // Zero is taken as 1 on y as well: it lands on the bottom row, and that row reads back
            // as 1.
            QCOMPARE(y->YToPixel(0), kBottom);
            QVERIFY(std::abs(static_cast<double>(y->YFromPixel(kBottom)) - 1.0) < 1e-9);
        }
    }

    // Both axes get the same parameter and range, yet their divisions can differ: amplitude 0..120
    // has 12 along x but 5 along y. A change to one of the two methods therefore needs its own
    // look at this table.
    void divisions_data() {
        QTest::addColumn<int>("param");
        QTest::addColumn<uint>("min");
        QTest::addColumn<uint>("max");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("amplitude 0..100") << int(kParAmplitude) << 0u << 100u << 10 << 10;
        QTest::newRow("amplitude 0..120") << int(kParAmplitude) << 0u << 120u << 12 << 5;
        QTest::newRow("amplitude 0..5") << int(kParAmplitude) << 0u << 5u << 1 << 1;
        QTest::newRow("amplitude 40..100") << int(kParAmplitude) << 40u << 100u << 6 << 6;
        QTest::newRow("time") << int(kParTime) << 0u << 1000u << 5 << 5;
    }
    void divisions() {
        QFETCH(int, param);
        QFETCH(uint, min);
        QFETCH(uint, max);
        QFETCH(int, x);
        QFETCH(int, y);
        PlotRig rig;
        auto* g = rig.Make<TLMPointGraph>(param, min, max, param, min, max);
        QCOMPARE(g->XDivisions(), x);
        QCOMPARE(g->YDivisions(), y);
    }

    // Commas, semicolons and blanks separate, and a run of blanks adds no entry, so the first row
    // gives 1, 5, 128 and 7. Channels run from 1 to 128. An empty text is valid and means no
    // special set.
    void specialChannels_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        QTest::newRow("separators") << "1, 5;128  7" << true << 4;
        QTest::newRow("empty") << "" << true << 0;
        QTest::newRow("zero") << "0" << false << 0;
        QTest::newRow("129") << "3,129" << false << 0;
        QTest::newRow("not a number") << "2,x" << false << 0;
        QTest::newRow("range text") << "1-4" << false << 0;
    }
    void specialChannels() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, count);
        PlotRig rig;
        auto* g = rig.CountsEnergy();
        bool threw = false;
        try {
            g->SetSpecialChannels(text.toStdString());
        } catch (const EPlotConfig&) {
            threw = true;
        }
        // A refused text must leave the set empty: "3,129" throws and its valid 3 is not kept
        // either. The loop counts members by asking for each channel, as Has() yields 0 or 1.
        QCOMPARE(threw, !ok);
        int n = 0;
        for (int c = 1; c <= 128; ++c) n += g->specialChannels.Has(c);
        QCOMPARE(n, count);
        QCOMPARE(g->hasSpecialChannels, count > 0);
    }

    // Bounds are inclusive: a hit at x max or y max is drawn, one above is not.
    void pointsAtTheEdges() {
        PlotRig rig;
        rig.Load({At(125, 10), At(126, 20), At(10, 90), At(20, 91)});
        auto* g = rig.CountsEnergy();
        g->Redraw();
        // One unit is one pixel on both axes here, so 125 falls on kRight and 90 on kTop. The
        // total of two also catches hits beyond the range that were pulled back onto the edge
        // instead of being skipped.
        QCOMPARE(Px(g, kRight, kBottom - 10), kHits);
        QCOMPARE(Px(g, kLeft + 10, kTop), kHits);
        QCOMPARE(CountInArea(g, kHits), 2);
    }

    // A one-byte field on y (amplitude) takes its rows from a table of its values: its points
    // lie where those of a wider field (counts) of the same values lie, on and off the axis.
    void byteFieldRows_data() {
        // The ranges cover the table's edge cases: 40..90 has byte values off both ends, 1..1000
        // has an end no byte can reach, and the log range from 0 has its start raised to 1.
        QTest::addColumn<bool>("log");
        QTest::addColumn<uint>("min");
        QTest::addColumn<uint>("max");
        QTest::newRow("linear") << false << 0u << 100u;
        QTest::newRow("linear, values below and above") << false << 40u << 90u;
        QTest::newRow("log") << true << 1u << 1000u;
        QTest::newRow("log from 0") << true << 0u << 200u;
    }
    void byteFieldRows() {
        QFETCH(bool, log);
        QFETCH(uint, min);
        QFETCH(uint, max);
        PlotRig rig;
        // Two-pixel points also cover the row above, so clipping at the top edge is compared too.
        rig.options.SetPointSize(2);
        std::vector<DispHit> hits;
        // Each of the 256 byte values occurs once, in counts and in amplitude alike. Energy is v %
        // 120, which stays inside the x axis of 0..125, so a hit can be lost only because of its y
        // value.
        for (unsigned v = 0; v < 256; ++v) {
            hits.push_back(At(v, v % 120, 1 + v % 3));
            hits.back().amplitude = static_cast<std::uint8_t>(v);
        }
        rig.Load(hits);
        auto* bytes = rig.Make<TLMPointGraph>(kParEnergy, 0, 125, kParAmplitude, min, max, false, log);
        auto* wide = rig.Make<TLMPointGraph>(kParEnergy, 0, 125, kParCounts, min, max, false, log);
        bytes->Redraw();
        wide->Redraw();
        // Two empty images would compare equal, so the plot must first show some hits.
        QVERIFY(CountInArea(bytes, kHits) > 0);
        for (int y = kTop; y <= kBottom; ++y)
            for (int x = kLeft; x <= kRight; ++x) QCOMPARE(Px(bytes, x, y), Px(wide, x, y));
    }

    // A negative y offset is upwards. Size 1 is the centre pixel, 3 reaches one pixel to each
    // side, and 4 runs from -2 to 1 both ways. Size 2 is lopsided in its own way: columns 0 and 1,
    // but rows -1 and 0.
    void pointSize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<QPoint>>("covered");  // offsets from the centre
        QTest::addColumn<QList<QPoint>>("free");
        QTest::newRow("1") << 1 << QList<QPoint>{{0, 0}} << QList<QPoint>{{1, 0}, {0, -1}, {0, 1}, {-1, 0}};
        QTest::newRow("2 covers the row above")
            << 2 << QList<QPoint>{{0, 0}, {1, 0}, {0, -1}, {1, -1}} << QList<QPoint>{{0, 1}, {-1, 0}, {2, 0}, {0, -2}};
        QTest::newRow("3") << 3 << QList<QPoint>{{-1, -1}, {1, 1}, {0, 0}} << QList<QPoint>{{2, 0}, {0, 2}, {-2, 0}};
        QTest::newRow("4") << 4 << QList<QPoint>{{-2, -2}, {1, 1}} << QList<QPoint>{{2, 0}, {0, 2}, {-3, 0}};
    }
    void pointSize() {
        QFETCH(int, size);
        QFETCH(QList<QPoint>, covered);
        QFETCH(QList<QPoint>, free);
        PlotRig rig;
        rig.options.SetPointSize(size);
        rig.Load({At(60, 40)});
        auto* g = rig.CountsEnergy();
        g->Redraw();
        const QPoint c(kLeft + 60, kBottom - 40);
        for (const QPoint& d : covered) QCOMPARE(Px(g, c.x() + d.x(), c.y() + d.y()), kHits);
        for (const QPoint& d : free) QCOMPARE(Px(g, c.x() + d.x(), c.y() + d.y()), kBlack);
    }

    // A point plot of time takes its columns by runs of ticks; the pass that works out every
    // hit's column (a time window over the whole test takes it) draws the same image: hits on
    // and next to the column edges and past the axis, in time order and shuffled past the
    // bisection budget, in points of one and of two pixels.
    void timeColumnsByRuns_data() {
        QTest::addColumn<bool>("shuffled");
        QTest::addColumn<int>("size");
        QTest::newRow("in time order") << false << 1;
        QTest::newRow("shuffled") << true << 1;
        QTest::newRow("in time order, points of two") << false << 2;
        QTest::newRow("shuffled, points of two") << true << 2;
    }
    void timeColumnsByRuns() {
        QFETCH(bool, shuffled);
        QFETCH(int, size);
        PlotRig rig;
        rig.options.viewType = 0;  // colours by channel
        rig.options.SetPointSize(size);
        // The first argument is the width of a column in ticks: 100 seconds over 125 columns is
        // 0.8 seconds each. It has to follow the axis range set below, or the hits would no longer
        // sit on the column edges.
        rig.Load(HitsAtTimeEdges(100.0 / (kRight - kLeft) * kTicksPerSecond, shuffled));
        auto* g = rig.Make<TLMPointGraph>(kParTime, 0, 100, kParAmplitude, 0, 100);
        g->Redraw();
        // A deep copy, because the second Redraw() draws into g->image again.
        const QImage byRuns = g->image.copy();
        rig.options.timeWindowOn = true;
        rig.options.timeFrom = 0;
        rig.options.timeTo = 1000;
        g->Redraw();
        QVERIFY(g->image == byRuns);
        // Guards against two images that match because both are empty. ChannelColor() may carry an
        // alpha byte, so it is masked before counting.
        QVERIFY(CountInArea(g, ChannelColor(2) & 0xFFFFFFu) > 100);
    }

    // View type 0 colours a hit by its channel unless noColor is set. Types 1 and 2 use the single
    // hit colour even with noColor off.
    void viewColours_data() {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("noColor");
        QTest::addColumn<uint>("colour");
        QTest::newRow("channels") << 0 << false << uint(ChannelColor(3));
        QTest::newRow("channels, one colour") << 0 << true << uint(kHits);
        QTest::newRow("amount") << 1 << false << uint(kHits);
        QTest::newRow("dependences") << 2 << false << uint(kHits);
    }
    void viewColours() {
        QFETCH(int, viewType);
        QFETCH(bool, noColor);
        QFETCH(uint, colour);
        PlotRig rig;
        rig.options.viewType = viewType;
        rig.Load({At(30, 30, 3)});
        auto* g = rig.CountsEnergy();
        g->noColor = noColor;
        g->Redraw();
        QCOMPARE(Px(g, kLeft + 30, kBottom - 30), QRgb(colour));
    }

    // Channels: unchecked ones and those outside the special set are not drawn.
    void channelFilters() {
        PlotRig rig;
        rig.options.SetChannelChecked(2, false);
        // Each hit tests one filter: channel 1 is checked but not in the special set, channel 2 is
        // in the set but unchecked, and channel 3 passes both.
        rig.Load({At(10, 10, 1), At(20, 20, 2), At(30, 30, 3)});
        auto* g = rig.CountsEnergy();
        g->SetSpecialChannels("2 3");
        g->Redraw();
        QCOMPARE(Px(g, kLeft + 10, kBottom - 10), kBlack);
        QCOMPARE(Px(g, kLeft + 20, kBottom - 20), kBlack);
        QCOMPARE(Px(g, kLeft + 30, kBottom - 30), kHits);
    }

    // frames is a bit mask of slots: 0x28 has bits 3 and 5 set, and the higher slot gives the
    // colour. The pass is left out in the amount view, and in the dependences view when noColor is
    // set, so those rows expect the plain hit colour.
    void selectionPass_data() {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("noColor");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<uint>("frames");
        QTest::addColumn<uint>("colour");
        QTest::newRow("grouped") << 0 << false << true << 0u << uint(kGrouped);
        QTest::newRow("slots 3 and 5: colour of 5") << 0 << false << false << 0x28u << uint(FramePaletteColor(5));
        QTest::newRow("slot 0, dependences") << 2 << false << false << 0x01u << uint(FramePaletteColor(0));
        QTest::newRow("dependences, one colour: no pass") << 2 << true << false << 0x01u << uint(kHits);
        QTest::newRow("amount: no pass") << 1 << false << false << 0x20u << uint(kHits);
        QTest::newRow("amount, grouped: no pass") << 1 << false << true << 0u << uint(kHits);
    }
    void selectionPass() {
        QFETCH(int, viewType);
        QFETCH(bool, noColor);
        QFETCH(bool, grouped);
        QFETCH(uint, frames);
        QFETCH(uint, colour);
        PlotRig rig;
        rig.options.viewType = viewType;
        rig.Load({At(30, 30, 3), At(40, 40, 3)});
        // The marks are written straight into the loaded record, after Load() and before Redraw(),
        // so the pass is tested without drawing a frame with the mouse. The second hit stays
        // unmarked as a control.
        LMShortHit& h = HitRecord(rig.ds, 0);
        h.frames = static_cast<std::uint16_t>(frames);
        if (grouped) h.status |= kStatusGrouped;
        auto* g = rig.CountsEnergy();
        g->noColor = noColor;
        g->Redraw();
        QCOMPARE(Px(g, kLeft + 30, kBottom - 30), QRgb(colour));
        // The unselected hit keeps the colour of the main pass.
        QCOMPARE(Px(g, kLeft + 40, kBottom - 40), viewType == 0 && !noColor ? ChannelColor(3) : kHits);
    }

    // Only the first hit of an event gets its normal colour. Later hits of that event are drawn as
    // shadows, or not at all when shadows are off. The amount view ignores the split and draws
    // both alike.
    void eventView_data() {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("shadows");
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("second");
        QTest::newRow("channels, no shadows") << 0 << false << uint(ChannelColor(1)) << uint(kBlack);
        QTest::newRow("channels, shadows") << 0 << true << uint(ChannelColor(1)) << uint(kShadow);
        QTest::newRow("dependences, shadows") << 2 << true << uint(kHits) << uint(kShadow);
        QTest::newRow("amount, shadows") << 1 << true << uint(kHits) << uint(kHits);
    }
    void eventView() {
        QFETCH(int, viewType);
        QFETCH(bool, shadows);
        QFETCH(uint, first);
        QFETCH(uint, second);
        PlotRig rig;
        rig.options.viewType = viewType;
        rig.options.eventView = true;
        rig.options.shadowHits = shadows;
        // An event of two hits (the second 100 µs after the first), then a new event.
        rig.Load({At(10, 10, 1, Us(100000)), At(20, 20, 2, Us(100100)), At(30, 30, 1, Us(300000))});
        auto* g = rig.CountsEnergy();
        g->Redraw();
        QCOMPARE(Px(g, kLeft + 10, kBottom - 10), QRgb(first));
        QCOMPARE(Px(g, kLeft + 20, kBottom - 20), QRgb(second));
        QCOMPARE(Px(g, kLeft + 30, kBottom - 30), QRgb(first));
        // A gap of 100 µs keeps the second hit in the first event, while one of almost 200 ms
        // starts the next, so three hits make two events.
        QCOMPARE(rig.ds.eventCount, 2);
    }

    void parametricRecords_data() {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("parametricAxis");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("parametric axis, shown") << true << true << true;
        QTest::newRow("parametric axis, option off") << false << true << false;
        QTest::newRow("other axis") << true << false << false;
    }
    void parametricRecords() {
        QFETCH(bool, show);
        QFETCH(bool, parametricAxis);
        QFETCH(bool, drawn);
        PlotRig rig;
        rig.options.showParamData = show;
        rig.setup.divV = 2;  // shown as value / 2
        Bytes b = DispHeader();
        DispParametric(b, Us(10), 120);
        rig.Load(b);
        // The record is searched by kind instead of taken by position, and its stored value is
        // used for the expected pixel. The pointer refers to the loaded data set, so nothing may
        // be loaded again before the value is read.
        const LMShortHit* rec = nullptr;
        for (const LMShortHit& r : rig.ds.Records())
            if (r.kind == kParametric) rec = &r;
        QVERIFY(rec);
        const double v = rec->parametric;
        auto* g = rig.Make<TLMPointGraph>(kParCounts, 0, 125, parametricAxis ? kParParametric : kParEnergy, 0, 90);
        g->Redraw();
        const int expected = drawn ? 1 : 0;
        QCOMPARE(CountInArea(g, kHits), expected);
        // The point sits on the left edge, where counts are 0. The y axis is one unit per pixel,
        // so the divisor of 2 puts the point at v / 2 above the bottom.
        if (drawn) QCOMPARE(Px(g, kLeft, kBottom - static_cast<int>(v / 2)), kHits);
    }

    void deletedPass_data() {
        QTest::addColumn<bool>("showDeleted");
        QTest::addColumn<uint>("colour");
        QTest::newRow("shown") << true << uint(kDeleted);
        QTest::newRow("hidden") << false << uint(kBlack);
    }
    void deletedPass() {
        QFETCH(bool, showDeleted);
        QFETCH(uint, colour);
        PlotRig rig;
        rig.options.showDeleted = showDeleted;
        rig.Load({At(30, 30), At(50, 50)});
        // The deleted flag is set on the loaded record, which stays in the data set. With the
        // option off the hit vanishes from the plot, and in both rows its neighbour must keep the
        // normal colour.
        HitRecord(rig.ds, 0).status |= kStatusDeleted;
        auto* g = rig.CountsEnergy();
        g->Redraw();
        QCOMPARE(Px(g, kLeft + 30, kBottom - 30), QRgb(colour));
        QCOMPARE(Px(g, kLeft + 50, kBottom - 50), kHits);
    }

    // A long plot title in a narrow plot is cut short before the y axis title.
    void titleKeepsClearOfTheYAxisTitle() {
        std::vector<int> shown;
        for (int width : {400, 160, 90, 40}) {
            PlotRig rig(width, 120);
            auto* g = rig.Make<TLMPointGraph>(kParAmplitude, 0, 100, kParCounts, 0, 100);
            g->title = "Counts vs Amplitude, all channels of the vessel";
            g->Redraw();
            // The first two boxes are the y axis title and the plot title, in this order. An empty
            // plot title box is accepted, as in a very narrow plot no room may be left for it.
            const QRect yTitle = g->labelBoxes[0], plotTitle = g->labelBoxes[1];
            QVERIFY2(plotTitle.isEmpty() || !yTitle.intersects(plotTitle), qPrintable(QString::number(width)));
            QVERIFY(plotTitle.right() < width);
            shown.push_back(plotTitle.width());
        }
        // The widths must shrink from 400 to 160 to 90, which shows that the text is really cut.
        // The result for 40 is left out, since by then the title may be gone.
        QVERIFY(shown[0] > shown[1] && shown[1] > shown[2]);  // whole where there is room
    }

    // Labels too close to each other are left out instead of overlapping.
    void labelsDoNotOverlap_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::newRow("low plot") << 80 << 400;
        QTest::newRow("narrow plot") << 300 << 110;
        QTest::newRow("roomy plot") << 400 << 600;
    }
    void labelsDoNotOverlap() {
        QFETCH(int, height);
        QFETCH(int, width);
        PlotRig rig(width, height);
        auto* g = rig.Make<TLMPointGraph>(kParAmplitude, 0, 100, kParAmplitude, 0, 100);
        g->Redraw();
        // The value labels: after the two texts of the title line, before the x axis title.
        const std::vector<QRect> boxes(g->labelBoxes.begin() + 2, g->labelBoxes.end() - 1);
        // Without a minimum, a plot that dropped nearly all labels would pass the overlap check.
        QVERIFY(boxes.size() >= 4);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(QString("%1 %2").arg(i).arg(j)));
        // An amplitude axis of 0..100 has 10 divisions and so 11 labels, on each of the two axes.
        // The roomy plot must show all 22, and the cramped ones must have left some out.
        if (height == 400) QCOMPARE(static_cast<int>(boxes.size()), 11 + 11);
        else QVERIFY(boxes.size() < 11 + 11);
    }

    // Axes a diagram file can give that cannot be laid out (minimum = maximum, reversed, a log
    // axis ending at 0) draw no data and no stray pixels, and do not fail.
    void degenerateAxes_data() {
        // In the last row a log axis raises its minimum from 0 to 1, which puts it above the
        // maximum of 0.
        QTest::addColumn<uint>("min");
        QTest::addColumn<uint>("max");
        QTest::addColumn<bool>("log");
        QTest::newRow("min = max") << 30u << 30u << false;
        QTest::newRow("reversed") << 100u << 0u << false;
        QTest::newRow("log to 0") << 0u << 0u << true;
    }
    void degenerateAxes() {
        QFETCH(uint, min);
        QFETCH(uint, max);
        QFETCH(bool, log);
        PlotRig rig;
        // These hits lie on the ends of the ranges, for instance 30 where minimum and maximum are
        // both 30, so a plain range check could let them through to the scaling.
        rig.Load({At(30, 30), At(0, 0)});
        auto* point = rig.Make<TLMPointGraph>(kParCounts, min, max, kParEnergy, min, max, log, log);
        point->Redraw();
        QCOMPARE(CountInArea(point, kHits), 0);
        auto* line = rig.Make<TLMHistgrGraph>(kParCounts, min, max, kParCount, 0, 100, log, false);
        line->SetBinning(10, 0, kSumSum, 0, kCumNone, 0);
        line->Redraw();
        // The histogram has no hit colour to look for here; a cleared dirty flag shows that
        // Redraw() got through its work.
        QVERIFY(!line->dirty);
    }

    // The separator lines: right and bottom, except on the last column and row.
    void separators() {
        PlotRig rig(400, 300, 2, 2);
        auto* a = rig.Make<TLMPointGraph>(kParTime, 0, 100, kParAmplitude, 0, 100, false, false, {0, 0, 1, 1});
        auto* b = rig.Make<TLMPointGraph>(kParTime, 0, 100, kParAmplitude, 0, 100, false, false, {1, 1, 2, 2});
        a->Redraw();
        b->Redraw();
        // The page of 400 by 300 is split in two both ways, so a cell is 200 by 150 and its outer
        // pixels are column 199 and row 149. Plot a has neighbours on both sides and draws both
        // lines; b is last in both directions and draws neither.
        QCOMPARE(a->image.size(), QSize(200, 150));
        QCOMPARE(b->image.size(), QSize(200, 150));
        QCOMPARE(Px(a, 199, 70), kWhite);
        QCOMPARE(Px(a, 100, 149), kWhite);
        QCOMPARE(Px(b, 199, 70), kBlack);
        QCOMPARE(Px(b, 100, 149), kBlack);
    }

    // The last column takes what the cells leave of the page width.
    void lastColumnTakesTheRest() {
        PlotRig rig(403, 300, 2, 1);
        auto* b = rig.Make<TLMPointGraph>(kParTime, 0, 100, kParAmplitude, 0, 100, false, false, {1, 0, 2, 1});
        b->Redraw();
        // 403 / 2 is cut to 201, so the second column starts at 201 and takes the remaining 202
        // pixels. Using the cell width for it would leave a blank strip of one pixel.
        QCOMPARE(b->geometry(), QRect(201, 0, 202, 300));
    }

    // Ctrl reverses the zoom mode for the drag, so zoom mode with Ctrl acts as a plain drag. A
    // zoom also needs time on x. When there is no zoom, a point plot makes a frame, while line and
    // histogram plots do nothing. kind 0 is the point plot, 1 the line plot and 2 the histogram.
    void drag_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("xParam");
        QTest::addColumn<bool>("zoomMode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("zooms");
        QTest::addColumn<bool>("frames");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("point, time") << 0 << int(kParTime) << false << none << false << true;
        QTest::newRow("point, time, Ctrl") << 0 << int(kParTime) << false << ctrl << true << false;
        QTest::newRow("point, time, zoom mode") << 0 << int(kParTime) << true << none << true << false;
        QTest::newRow("point, counts, zoom mode and Ctrl") << 0 << int(kParCounts) << true << ctrl << false << true;
        QTest::newRow("line, time") << 1 << int(kParTime) << false << none << false << false;
        QTest::newRow("line, time, zoom mode") << 1 << int(kParTime) << true << none << true << false;
        QTest::newRow("histogram, time, Ctrl") << 2 << int(kParTime) << false << ctrl << true << false;
        QTest::newRow("histogram, counts, Ctrl") << 2 << int(kParCounts) << false << ctrl << false << false;
    }
    void drag() {
        QFETCH(int, kind);
        QFETCH(int, xParam);
        QFETCH(bool, zoomMode);
        QFETCH(int, mods);
        QFETCH(bool, zooms);
        QFETCH(bool, frames);
        PlotRig rig;
        rig.options.zoomOff = !zoomMode;
        rig.Load({At(30, 50, 1, 30 * 4'000'000ull)});  // inside the dragged rectangle on either x
        TLMGraph* g = nullptr;
        if (kind == 0) g = rig.Make<TLMPointGraph>(xParam, 0, 125, kParEnergy, 0, 90);
        else if (kind == 1) g = rig.Make<TLMLineGraph>(xParam, 0, 125, kParCount, 0, 90);
        else g = rig.Make<TLMHistgrGraph>(xParam, 0, 125, kParCount, 0, 90);
        std::string status;
        rig.ctx.showStatus = [&](const std::string& s) { status = s; };
        const auto m = Qt::KeyboardModifiers(mods);
        // With one unit per pixel, x runs from 10 to 60. Pixels grow downwards but values upwards,
        // so kTop + 10 is 80 and kTop + 50 is 40, which gives the frame's y range of 40..80.
        g->MouseDown(Qt::LeftButton, m, kLeft + 10, kTop + 10);
        g->MouseMove(m, kLeft + 60, kTop + 50);
        QVERIFY(status.find(" = 60.00, ") != std::string::npos);
        g->MouseUp(Qt::LeftButton, m, kLeft + 60, kTop + 50);
        // A zoom leaves two traces, an entry on the stack and the time window switched on; a frame
        // leaves neither.
        QCOMPARE(!rig.options.zoomStack.empty(), zooms);
        QCOMPARE(rig.options.timeWindowOn, zooms);
        QCOMPARE(rig.common.FrameCount(), frames ? 1 : 0);
        QVERIFY(!RubberBand().active);
        if (zooms) {
            QCOMPARE(rig.options.zoomStack.back(), (ZoomRange{10, 60}));
            QCOMPARE(g->xMin, 10u);
            QCOMPARE(g->xMax, 60u);
        }
        if (frames) {
            const TFrame* f = rig.common.frames[0];
            QCOMPARE(f->owner, static_cast<const TFramePlot*>(g));
            QCOMPARE(f->xMin, 10.0);
            QCOMPARE(f->xMax, 60.0);
            QCOMPARE(f->yMin, 40.0);
            QCOMPARE(f->yMax, 80.0);
            // The first frame takes slot 0, and the hit inside it gets bit 0 of its mask, hence
            // the value 1.
            QCOMPARE(HitRecord(rig.ds, 0).frames, std::uint16_t{1});
        }
    }

    // Edges inside one second zoom to [from, from + 1]; Alt keeps the zoom on this plot.
    void zoomWithinOneSecond() {
        PlotRig rig;
        rig.options.zoomOff = false;
        auto* g = rig.Make<TLMPointGraph>(kParTime, 0, 10, kParAmplitude, 0, 100);  // 12.5 px per second
        g->MouseDown(Qt::LeftButton, Qt::NoModifier, kLeft + 40, kTop + 5);
        g->MouseMove(Qt::NoModifier, kLeft + 46, kTop + 50);
        g->MouseUp(Qt::LeftButton, Qt::NoModifier, kLeft + 46, kTop + 50);
        // The edges are 40 / 12.5 = 3.2 and 46 / 12.5 = 3.68 seconds. Both are cut to 3, which
        // would be an empty range, so the end moves to 4.
        QCOMPARE(rig.options.zoomStack.back(), (ZoomRange{3, 4}));
        QCOMPARE(rig.timeRangeCalls, 1);
        QVERIFY(rig.options.timeWindowOn);

        // The window and the range are put back first, as the pixels of the next drag are read
        // against 0..10 again. Its edges of 3.2 and 5.6 seconds are cut to 3 and 5.
        rig.options.timeWindowOn = false;
        g->SetTimeRange(0, 10);
        g->MouseDown(Qt::LeftButton, Qt::AltModifier, kLeft + 40, kTop + 5);
        g->MouseMove(Qt::AltModifier, kLeft + 70, kTop + 50);
        g->MouseUp(Qt::LeftButton, Qt::AltModifier, kLeft + 70, kTop + 50);
        // With Alt the call count stays at 1 and the time window stays off, yet the zoom still
        // goes on the stack as its second entry.
        QCOMPARE(rig.timeRangeCalls, 1);
        QVERIFY(!rig.options.timeWindowOn);
        QCOMPARE(g->xMin, 3u);
        QCOMPARE(g->xMax, 5u);
        QCOMPARE(rig.options.zoomStack.size(), std::size_t{2});
    }

    // A rubber band dragged outside the plot stays inside the data area.
    void rubberBandIsClipped() {
        PlotRig rig;
        auto* g = rig.CountsEnergy();
        g->MouseDown(Qt::LeftButton, Qt::NoModifier, kLeft + 20, kTop + 20);
        // The pointer goes past the right edge and above the top. The band's rectangle is kept in
        // order, so the starting corner ends up as its left and bottom.
        g->MouseMove(Qt::NoModifier, 500, -40);
        QCOMPARE(RubberBand().rect, (TRect{kLeft + 20, kTop, kRight, kTop + 20}));
        g->MouseUp(Qt::LeftButton, Qt::NoModifier, 500, -40);
        QVERIFY(!RubberBand().active);
    }

    // The rubber band is drawn over the copied image by inverting pixels, and goes with the release.
    void rubberBandInvertsPixels() {
        PlotRig rig;
        auto* g = rig.CountsEnergy();
        g->Redraw();
        // grab() paints the widget as it would appear. Both sides must have the same pixel format
        // for the comparison, hence the conversion.
        const QImage plain = g->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(plain, g->image);
        g->MouseDown(Qt::LeftButton, Qt::NoModifier, kLeft + 10, kTop + 10);
        g->MouseMove(Qt::NoModifier, kLeft + 60, kTop + 50);
        const QImage banded = g->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int inverted = 0, other = 0;
        for (int y = 0; y < banded.height(); ++y)
            for (int x = 0; x < banded.width(); ++x) {
                if (banded.pixel(x, y) == plain.pixel(x, y)) continue;
                // The right and bottom lines lie one pixel inside the drag's end, at 59 and 49
                // instead of 60 and 50. A changed pixel off the outline, or on it but not exactly
                // inverted, counts as other.
                const bool onOutline = (y == kTop + 10 || y == kTop + 49) || (x == kLeft + 10 || x == kLeft + 59);
                if (onOutline && (banded.pixel(x, y) & 0xFFFFFFu) == (~plain.pixel(x, y) & 0xFFFFFFu)) ++inverted;
                else ++other;
            }
        QVERIFY(inverted > 20);  // a dotted outline
        QCOMPARE(other, 0);
        g->MouseUp(Qt::LeftButton, Qt::NoModifier, kLeft + 60, kTop + 50);
        // A release on a point plot can add a frame, as drag() shows. The frames are dropped and
        // the dirty flag cleared, so that this comparison is about the band alone.
        rig.common.frames.Clear();
        g->dirty = false;
        QCOMPARE(g->grab().toImage().convertToFormat(QImage::Format_RGB32), g->image);
    }

    // The copy at PrnWidth × PrnHeight mm, PrnDPI, in the clipboard scheme; cancelled dialog, no copy.
    void copyToClipboard() {
        PlotRig rig;
        rig.options.prnWidth = 50;
        rig.options.prnHeight = 25;
        rig.options.prnDPI = 100;
        rig.Load({At(30, 30)});
        auto* g = rig.CountsEnergy();
        g->Redraw();
        const QImage before = g->image;
        bool answer = false;
        QImage copied;
        std::string askedFor;
        // The lambda captures answer by reference, so one callback plays both the cancelled and
        // the confirmed dialog. The first click must leave the clipboard untouched.
        rig.ctx.askCopySize = [&](AOptions&, const std::string& title) {
            askedFor = title;
            return answer;
        };
        rig.ctx.putClipboard = [&](const QImage& img) { copied = img; };
        g->MouseDown(Qt::RightButton, Qt::ControlModifier, 60, 60);
        QVERIFY(copied.isNull());
        answer = true;
        g->MouseDown(Qt::RightButton, Qt::ControlModifier, 60, 60);
        // The expected size agrees with 25 mm to the inch: 50 × 100 / 25 = 200 by 25 × 100 / 25 =
        // 100 pixels.
        QCOMPARE(copied.size(), QSize(200, 100));
        QCOMPARE(askedFor, g->title);
        QCOMPARE(copied.pixel(100, 50) & 0xFFFFFFu, 0xFFFFFFu);  // clipboard background
        QCOMPARE(copied.pixel(0, 0) & 0xFFFFFFu, 0x000000u);    // border
        QCOMPARE(CountInArea(g, kHits), 1);
        QCOMPARE(g->area, (TRect{kLeft, kTop, kRight, kBottom}));  // restored
        QCOMPARE(g->image, before);
    }

    void timeMarksAndHolds() {
        PlotRig rig;
        rig.options.showTimeMarks = true;
        rig.setup.showHolds = true;
        // The hold starts at 2 seconds and lasts 4, so its lines are at 2 × 12.5 = 25 and 6 × 12.5
        // = 75 pixels. The black column at 50, which is second 4, shows that the third number is a
        // length and not an end time.
        rig.setup.holds.push_back(AHold{"h", 1.0f, 2.0f, 4.0f, 0.0f});
        Bytes b = DispHeader();
        DispHitMessage(b, At(1, 50, 1, 4'000'000));
        DispTimeMark(b, 8 * 4'000'000ull);
        rig.Load(b);
        QCOMPARE(rig.ds.timeMarkCount, 1u);
        auto* g = rig.Make<TLMPointGraph>(kParTime, 0, 10, kParAmplitude, 0, 100);  // 12.5 px per second
        g->Redraw();
        // Three pixels below each other are joined with OR, so the result does not depend on where
        // the dots begin. Unset pixels are black and add nothing.
        auto dotted = [&](int x) {  // one dot in every three pixels
            const int y = kTop + 40;
            return Px(g, x, y) | Px(g, x, y + 1) | Px(g, x, y + 2);
        };
        QCOMPARE(dotted(kLeft + 100), QRgb(0x808080));  // time mark
        QCOMPARE(dotted(kLeft + 25), QRgb(0x00FF00));   // hold start
        QCOMPARE(dotted(kLeft + 75), QRgb(0x00FF00));   // hold end
        QCOMPARE(dotted(kLeft + 50), kBlack);
    }

    // Marks in every column, at the edges and on one column: the dots are those Qt draws for
    // each mark's line.
    void timeMarksAsDrawnLines_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("cell of 150") << 150;
        QTest::newRow("cell of 151") << 151;
        QTest::newRow("cell of 400") << 400;
    }
    void timeMarksAsDrawnLines() {
        QFETCH(int, height);
        PlotRig rig(200, height);
        Bytes b = DispHeader();
        DispHitMessage(b, At(1, 50, 1, 4'000'000));
        // Marks come every 37 ms while a column is 80 ms wide, so columns get two or three marks
        // each. A tick is a quarter of a microsecond, hence the factor of 4.
        for (std::uint64_t us = 0; us <= 10'000'000; us += 37'000) DispTimeMark(b, us * 4);
        rig.Load(b);
        auto* g = rig.Make<TLMPointGraph>(kParTime, 0, 10, kParAmplitude, 0, 100);
        g->Redraw();  // without the marks
        QImage expected = g->image.copy();
        rig.options.showTimeMarks = true;
        g->Redraw();
        {
            // The scope ends the painter before the image is compared.
            QPainter p(&expected);
            p.setPen(QPen(g->Color(kClrTimeMarks), 1, Qt::DotLine));
            for (const AETime& m : rig.ds.timeMarks) {
                const int x = g->XToPixel(static_cast<double>(m.Ticks()) / kTicksPerSecond);
                // The line goes from bottom to top because Qt starts the dot pattern at the first
                // point; the other way round, the dots could fall on other rows.
                p.drawLine(x, g->area.bottom, x, g->area.top);
            }
        }
        QVERIFY(g->image == expected);
        QVERIFY(CountInArea(g, 0x808080) > 1000);
    }
};

// Creates the application object that widgets need and runs the slots. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(GraphTest)
#include "GraphTest.moc"
