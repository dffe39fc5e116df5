// The statistics window on generated files: each page equals lumetra stats for the same frames,
// channels and setup; the failure rules; the ZIP chart checked on an image.
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "CliSelection.h"
#include "DispFixture.h"
#include "LumetraRun.h"
#include "analysis/AAnalysisDoc.h"
#include "diagrams/PlotColors.h"
#include "evaluation/ATestStat.h"
#include "evaluation/ui/TFDataStatistic.h"
#include "evaluation/ui/ZipChart.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

using namespace ae;
using namespace ae::test;

namespace {

// Compares the pages of the statistics window with the stats command and checks the ZIP chart by
// its geometry and its pixels. StatRig writes generated hits to a file, opens it and applies a
// selection; the window computes its pages as it is built, so options and setup have to be in
// place before that. The chart tests paint into an image and read colours at positions given by
// the same plotting functions, with or without computed statistics. Messages are recorded by a
// scripted prompt and counted.
constexpr std::uint64_t kSec = 4'000'000;

// A document opened on `hits` with the command line's selection arguments.
struct StatRig {
    // dir and prompt come first because file and doc are initialised from them; in destruction the
    // document goes before both.
    TempDir dir;
    ScriptedPrompt prompt;
    AAnalysisDoc doc{prompt};
    std::string file = dir.File("hits.dta");

    StatRig(const std::vector<DispHit>& hits, const cli::SelectionArgs& args) {
        WriteFile(file, DispFile(hits).v);
        QVERIFY(doc.Open(file));
        cli::ApplySelectionArgs(doc, args);
    }
};

// 40 hits over channels 1..4, the later ones stronger.
std::vector<DispHit> MixedHits() {
    std::vector<DispHit> hits;
    // Hit i lies at i + 1 seconds with amplitude 45 + i, so amplitudes run from 45 to 84, and each
    // channel gets ten hits. The initialisers have to keep the order in which DispHit declares its
    // fields.
    for (unsigned i = 0; i < 40; ++i)
        hits.push_back({.ticks = (i + 1) * kSec, .channel = 1 + i % 4, .amplitude = 45 + i, .rise = 5 + i,
                        .counts = 3 + i, .energy = 10 + 3 * i, .duration = 50 + 10 * i});
    return hits;
}

// n hits on one channel, one second apart, of the given energy.
std::vector<DispHit> ChannelHits(unsigned channel, unsigned n, unsigned energy, std::uint64_t start = 1) {
    std::vector<DispHit> hits;
    for (unsigned i = 0; i < n; ++i)
        hits.push_back({.ticks = (start + i) * kSec, .channel = channel, .amplitude = 70, .energy = energy});
    return hits;
}

// Splits a 0xRRGGBB value and makes it opaque, the form in which QImage::pixel returns colours, so
// 0xFF0000 becomes qRgb(255, 0, 0) and can be compared directly.
QRgb Rgb(std::uint32_t c) { return qRgb(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF); }

// The image is not filled beforehand, so the background has to come from PaintZipChart itself. The
// 3 is the colour scheme, and the tests must pass the same number to SchemeColor. A null stat is
// allowed.
QImage Chart(const ATestStat* stat, QSize size = {900, 600}) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    PaintZipChart(p, size, 3, stat);
    return img;
}

}  // namespace

class StatisticWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetLanguageFile(kLangFileEnglish); }

    void pagesEqualTheCommandLineTables_data() {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<bool>("events");
        // In the second frame both limits matter: the hits from 10 to 15 s have amplitudes 54 to
        // 59 and drop out, so the first one kept is at 16 s.
        QTest::newRow("two frames") << QStringList{"Time:0:100,Amplitude:0:255", "Time:10:30,Amplitude:60:255"}
                                    << QString() << false;
        QTest::newRow("three frames, channels 2-3")
            << QStringList{"Time:0:100,Amplitude:0:255", "Time:0:20,Amplitude:0:255", "Time:5:40,Amplitude:50:70"}
            << QStringLiteral("2-3") << false;
        QTest::newRow("event view") << QStringList{"Time:0:100,Amplitude:0:255", "Time:20:40,Amplitude:0:255"}
                                    << QString() << true;
    }
    void pagesEqualTheCommandLineTables() {
        QFETCH(QStringList, frames);
        QFETCH(QString, channels);
        QFETCH(bool, events);
        cli::SelectionArgs args{{}, channels.toStdString(), events, false};
        for (const auto& f : frames) args.frames.push_back(f.toStdString());
        StatRig rig(MixedHits(), args);
        const std::string setup = rig.dir.Write("setup.ini", "[VLTWIN]\nVltWin=1\n[Holds]\n0=Hold A|12.5|0|10|0.5|\n");
        // The setup must be assigned before the window is built, and from the same file the
        // command receives, or the two would compute with different holds.
        rig.doc.Setup() = cli::LoadSetupForCommand(setup);
        ui::TFDataStatistic w(rig.doc, rig.prompt);
        QCOMPARE(w.Pages()->currentIndex(), 0);
        // Pairs each text page with the table name the command uses for it. The ZIP page is a
        // chart and has no counterpart here.
        const std::pair<ui::TFDataStatistic::Page, const char*> tables[] = {
            {ui::TFDataStatistic::kAmplitude, "amp"}, {ui::TFDataStatistic::kStatistic, "stat"},
            {ui::TFDataStatistic::kLocDyn, "locdyn"}, {ui::TFDataStatistic::kHolds, "holds"},
            {ui::TFDataStatistic::kMonpac, "monpac"}};
        for (const auto& [page, table] : tables) {
            std::vector<std::string> cmd{"stats", rig.file, "--setup", setup, "--table", table};
            for (const auto& f : args.frames) cmd.insert(cmd.end(), {"--frame", f});
            // Without a channel choice the option is left out altogether, so the command falls
            // back to its own default.
            if (!channels.isEmpty()) cmd.insert(cmd.end(), {"--channels", args.channels});
            if (events) cmd.push_back("--events");
            const CliRun r = Lumetra(cmd);
            QCOMPARE(r.status, 0);
            QVERIFY(!r.out.empty());
            QCOMPARE(w.PageText(page).toStdString(), r.out);
        }
        QVERIFY(rig.prompt.shown.empty());
    }

    void pagesAndTabsAsTheFormHasThem() {
        StatRig rig(MixedHits(), {});
        ui::TFDataStatistic w(rig.doc, rig.prompt);
        QTabWidget* t = w.Pages();
        QCOMPARE(t->count(), 7);
        const QStringList captions{"Amplitude Distr.", "Statistic Distr.", "Local/Dynamic", " Pressure holds",
                                   "   MONPAC+   ", "ZIP", "        ZIP         "};
        for (int i = 0; i < t->count(); ++i) QCOMPARE(t->tabText(i), captions[i]);
        // The last tab exists but is hidden and disabled; it still counts towards the seven.
        QVERIFY(!t->isTabVisible(6) && !t->isTabEnabled(6));
        // Tab stops are given in twips, 1440 to the inch, while Qt wants pixels. At 96 dpi a stop
        // of 1000 twips is 66.7 pixels and one of 700 is 46.7.
        const qreal twips = w.View(ui::TFDataStatistic::kAmplitude)->logicalDpiX() / 1440.0;
        QCOMPARE(w.View(ui::TFDataStatistic::kAmplitude)->tabStopDistance(), 1000 * twips);
        QCOMPARE(w.View(ui::TFDataStatistic::kHolds)->tabStopDistance(), 700 * twips);
        QVERIFY(w.View(ui::TFDataStatistic::kMonpac)->isReadOnly());
    }

    // No frames: empty pages and no message; event view over unsorted hits: one warning.
    void emptyOnNoFramesOrUnsortedHits() {
        {
            StatRig rig(MixedHits(), {});
            ui::TFDataStatistic w(rig.doc, rig.prompt);
            for (int p = 0; p < ui::TFDataStatistic::kPageCount; ++p)
                QVERIFY(w.PageText(static_cast<ui::TFDataStatistic::Page>(p)).isEmpty());
            // With no frames nothing is computed, so callers of Statistic have to expect null.
            QVERIFY(!w.Statistic());
            QVERIFY(rig.prompt.shown.empty());
        }
        std::vector<DispHit> unsorted = MixedHits();
        // Hit 10 moves to 21 s and hit 20 to 11 s, so time runs backwards at two places; still
        // only one warning may appear.
        std::swap(unsorted[10].ticks, unsorted[20].ticks);
        StatRig rig(unsorted, {{"Time:0:100,Amplitude:0:255"}, "", false, false});
        // The selection above was applied in hit view, which needs no time order, so the window is
        // the first to meet the unsorted hits in event view.
        rig.doc.Options().eventView = true;  // switched on after the frame was drawn
        ui::TFDataStatistic w(rig.doc, rig.prompt);
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].icon, PromptIcon::Warning);
        // A result of 0 means that the message begins with this text; more may follow it.
        QVERIFY(rig.prompt.shown[0].text.find(LangText("StrFileNoSortedAt")) == 0);
        for (int p = 0; p < ui::TFDataStatistic::kPageCount; ++p)
            QVERIFY(w.PageText(static_cast<ui::TFDataStatistic::Page>(p)).isEmpty());
    }

    void longTablesEndWithTheCutLine() {
        QCOMPARE(ui::PageTable("a\tb\n"), std::string("a\tb\n"));
        // The limit is inclusive: a table of exactly kStatTableBuffer characters stays whole, and
        // only a longer one is cut.
        const std::string whole(ui::kStatTableBuffer, 'x');
        QCOMPARE(ui::PageTable(whole), whole);
        const std::string cut = ui::PageTable(std::string(70000, 'y'));
        // The notice is added after the kept characters, so a cut table is longer than the buffer
        // size. The cut goes by length alone and may fall inside a line.
        QCOMPARE(cut, std::string(ui::kStatTableBuffer, 'y') + "\n" + LangText("StrTableCut") + "\n");
        QVERIFY(LangText("StrTableCut").find("65,535") != std::string::npos);
    }

    void geometryOfThePlane() {
        // The plane is 360 pixels wide and 450 high. The horizontal axis covers one decade, 1 to
        // 10, and the vertical axis two, 10 to 1000, which makes 225 pixels per decade.
        const ZipRect r = ZipPlotRect(900, 600);
        QCOMPARE(r.left, 120);  // 300 - 180
        QCOMPARE(r.right, 480);
        QCOMPARE(r.top, 60);
        QCOMPARE(r.bottom, 510);
        QCOMPARE(ZipX(r, 1), r.left);
        QCOMPARE(ZipX(r, 10), r.right);
        QCOMPARE(ZipX(r, 0.2), r.left);   // clamped
        QCOMPARE(ZipX(r, 40), r.right);
        QCOMPARE(ZipY(r, 10), r.bottom);
        // 100 is one decade above the lower end, so it lies at 510 - 225 = 285.
        QCOMPARE(ZipY(r, 100), r.bottom - 225);
        QCOMPARE(ZipY(r, 5000), r.top);  // above 1000: on the top edge
        QCOMPARE(ZipY(r, 1), r.bottom);
        // The offset is cut to whole pixels: log10(2) x 360 = 108.4 gives 108, so x = 228.
        // Rounding differently would move points off the pixels read by the chart tests.
        QCOMPARE(ZipX(r, 2), r.left + static_cast<int>(std::log10(2.0) * 360));
        QCOMPARE(ZipZoneColor(0), 0x008000u);
        QCOMPARE(ZipZoneColor(4), 0xFF0000u);
        QCOMPARE(ZipZoneColor(kZoneMinor), 0x00FFFFu);
        QCOMPARE(ZipZoneColor(kZoneNone), 0xFFFFFFu);
    }

    void markerShapeBySlot() {
        // The box is wider than high, so a marker that mixed up width and height would fail the
        // containment check.
        const QRect box(100, 100, 20, 12);
        const int corners[8] = {5, 32, 4, 6, 3, 3, 3, 3};
        for (int slot = 0; slot < 8; ++slot) {
            const QPolygon m = ZipMarker(slot, box);
            QCOMPARE(m.size(), corners[slot]);
            QVERIFY2(m.boundingRect().contains(box), qPrintable(QString::number(slot)));
        }
        // The triangles point up, left, right and down: their apex is the outermost point.
        const QRect up = ZipMarker(4, box).boundingRect(), left = ZipMarker(5, box).boundingRect();
        // Point 0 of each triangle is its apex, and these checks rely on that; reordering the
        // points in ZipMarker breaks them even if the shape looks the same.
        QCOMPARE(ZipMarker(4, box)[0].y(), up.top());
        QCOMPARE(ZipMarker(5, box)[0].x(), left.left());
        QCOMPARE(ZipMarker(6, box)[0].x(), ZipMarker(6, box).boundingRect().right());
        QCOMPARE(ZipMarker(7, box)[0].y(), ZipMarker(7, box).boundingRect().bottom());
    }

    // The chart of the window's own computation: each point's zone colour at its pixel.
    void pointsInTheirZoneColour() {
        // The three channels occupy seconds 1 to 30, 40 to 48 and 60 to 79, so the joined list
        // stays in time order and inside the frames.
        std::vector<DispHit> hits = ChannelHits(1, 30, 400);        // evaluated zone
        for (const DispHit& h : ChannelHits(2, 9, 400, 40)) hits.push_back(h);     // 9 events: minor
        for (const DispHit& h : ChannelHits(3, 20, 5000, 60)) hits.push_back(h);   // severity 5000
        // All three frames are identical, so the points of each set fall on the same pixels and in
        // the same zone colours, whichever is painted last.
        StatRig rig(hits, {{"Time:0:100,Amplitude:0:255", "Time:0:100,Amplitude:0:255",
                            "Time:0:100,Amplitude:0:255"}, "", false, false});
        ui::TFDataStatistic w(rig.doc, rig.prompt);
        const ATestStat* stat = w.Statistic();
        QVERIFY(stat);
        const QImage img = Chart(stat);
        const ZipRect r = ZipPlotRect(img.width(), img.height());

        const AChanStat* one = stat->Chan(0, 1);
        // Makes sure channel 1 really was evaluated, as otherwise the pixel test below would check
        // the wrong kind of point.
        QVERIFY(one && one->monpac.events >= kMonpacMinEvents && one->monpac.zone >= 0);
        QCOMPARE(img.pixel(ZipX(r, one->monpac.hist.Maximum()), ZipY(r, one->monpac.severity.Maximum())),
                 Rgb(ZipZoneColor(one->monpac.zone)));
        // Nine events are below the minimum, so channel 2 has no evaluated position and is drawn
        // in the lower left corner, at 1 and 10.
        QCOMPARE(img.pixel(ZipX(r, 1), ZipY(r, 10)), Rgb(ZipZoneColor(kZoneMinor)));  // channel 2
        const AChanStat* three = stat->Chan(0, 3);
        QVERIFY(three->monpac.severity.Maximum() > 1000);
        // The severity lies above the axis end of 1000, so the point is held on the top edge,
        // while its horizontal position is still the computed one.
        QCOMPARE(img.pixel(ZipX(r, three->monpac.hist.Maximum()), r.top), Rgb(ZipZoneColor(three->monpac.zone)));

        // Three sets: still eight legend entries, each with its text.
        const QRgb background = Rgb(SchemeColor(3, kClrBackground));
        for (int slot = 0; slot < 8; ++slot) {
            // The legend has two columns of four entries, 120 pixels apart, with rows every 25
            // pixels. Slot 5 is thus looked for at x = 480 + 50 + 120 = 650 and y = 60 + 25 = 85.
            const QRect entry(r.right + 50 + (slot / 4) * 120, r.top, 110, 20);
            int drawn = 0;
            for (int y = entry.top() + (slot % 4) * 25; y < entry.top() + (slot % 4) * 25 + 20; ++y)
                for (int x = entry.left(); x < entry.left() + 110; ++x) drawn += img.pixel(x, y) != background;
            // More than 20 of the 110 x 20 pixels must differ from the background, which tells a
            // drawn entry from an empty one without depending on the font.
            QVERIFY2(drawn > 20, qPrintable(QStringLiteral("Set #%1").arg(slot + 1)));
        }
    }

    // Before any computation the chart has axes and zone lines only.
    void chartWithoutStatisticHasNoPoints() {
        const QImage img = Chart(nullptr);
        const ZipRect r = ZipPlotRect(img.width(), img.height());
        // The sample positions go through ZipX and ZipY, so they follow the plane if its size
        // changes. The first two lie on zone lines, the third on open background.
        QCOMPARE(img.pixel(ZipX(r, 1.5), ZipY(r, 50)), Rgb(ZipZoneColor(0)));  // the green line
        QCOMPARE(img.pixel(ZipX(r, 5), ZipY(r, 25)), Rgb(ZipZoneColor(kZoneMinor)));
        QCOMPARE(img.pixel(ZipX(r, 5), ZipY(r, 400)), Rgb(SchemeColor(3, kClrBackground)));
    }
};

// Provides main and runs the private slots; the moc output included below is needed because the
// class is declared in this .cpp file.
QTEST_MAIN(StatisticWindowTest)
#include "StatisticWindowCliTest.moc"
