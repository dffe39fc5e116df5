// Pages built from the built-in configuration and from diagram system files, data files opened
// through the page control, page painting.
#include <QPointer>
#include <QTest>
#include <fstream>
#include <optional>
#include <thread>

#include "DispFixture.h"
#include "PlotRig.h"
#include "TestBytes.h"
#include "datafiles/LoadWatch.h"
#include "evaluation/ATestSetup.h"
#include "plots/TLMLineGraph.h"
#include "plots/TLMPageControl.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

using namespace ae;
using namespace ae::test;

namespace {

// Members are built in this order and destroyed in reverse: the document needs the prompt, the
// references point into the document, and the page control goes first, while the document it was
// given still lives. The references would dangle if the document were ever made replaceable.
struct PagesRig {
    ScriptedPrompt prompt;
    AAnalysisDoc doc{prompt};
    AOptions& options = doc.Options();
    AProtocol& protocol = doc.Protocol();
    TCommonData& common = doc.Selection();
    TempDir dir;
    TLMPageControl pages{nullptr, doc};

    // Start-up choice 0 builds the built-in pages. The program folder is the test's own temporary
    // directory, so the start-up default file is looked for there and not among installed files.
    PagesRig() {
        options.startUpGraph = 0;
        pages.programFolder = dir.path().string();
    }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a caller hands the path on. Binary mode keeps the line ends as given.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The pointers belong to the page and are valid only until the pages are built again. A page
    // number that does not exist throws from at() rather than giving an empty list.
    std::vector<TLMGraph*> Plots(int page = 0) const { return pages.Pages().at(static_cast<std::size_t>(page))->Plots(); }
    std::string LastMessage() const { return prompt.shown.empty() ? std::string() : prompt.shown.back().text; }
};

// An empty body gives a diagram with defaults only, which still takes one cell and builds a plot.
std::string Diagram(const std::string& body) { return "<Diagram>" + body + "</Diagram>"; }

// The order of the hits of a test file in time.
enum Order { kInOrder, kSomeBack, kBursts, kCloseBursts };

// Repeatable pseudo-random values below n for the hits of a test file.
struct TestRandom {
    // The whole state of the generator. Tests that start from the same seed and draw in the same
    // order get the same file, so adding a draw shifts every later value.
    std::uint32_t seed;
    // A linear congruential step that wraps at 32 bits. The low 8 bits are dropped because they
    // repeat after short periods with such a modulus. From seed 12345 the next state is
    // 3554416254, shifted 13884438, so next(30000) gives 24438. n must not be 0.
    std::uint32_t operator()(std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
};

// Attributes and pages are put in unescaped, so callers write the quotes of the attributes
// themselves and pass complete Page elements.
std::string System(const std::string& attrs, const std::string& pages) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AE_Lumetra_Veltis Version=\"4.0\"><DiagramSystem " + attrs +
           ">" + pages + "</DiagramSystem></AE_Lumetra_Veltis>";
}

}  // namespace

// Each test makes its own PagesRig, so no options, pages or files carry over from one test or data
// row to the next.
class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseEnglishQuietly(); }
    void builtInConfiguration() {
        PagesRig rig;
        rig.pages.BuildStartupSystem();
        QCOMPARE(rig.pages.count(), 1);
        QCOMPARE(rig.pages.tabText(0), QString("Default Page"));
        QCOMPARE(rig.pages.Context().gridCols, 2);
        QCOMPARE(rig.pages.Context().gridRows, 3);
        const auto plots = rig.Plots();
        QCOMPARE(plots.size(), std::size_t{3});
        QCOMPARE(plots[0]->kind, int(kPointPlot));
        QCOMPARE(plots[1]->kind, int(kLineGraph));
        QCOMPARE(plots[2]->kind, int(kHistogram));
        // The rectangle is left, top, right, bottom in grid cells, with right and bottom
        // exclusive: columns 0 and 1 of row 2, the full width of the bottom row.
        QCOMPARE(plots[2]->cell, (TRect{0, 2, 2, 3}));
        // The casts rest on the kind checks above, as QCOMPARE leaves the test at the first
        // mismatch.
        QCOMPARE(static_cast<TLMLineGraph*>(plots[1])->yCumType, std::uint16_t{2});
        QCOMPARE(static_cast<TLMLineGraph*>(plots[2])->yCumType, std::uint16_t{1});
        QCOMPARE(static_cast<TLMLineGraph*>(plots[2])->xBinNum, std::uint16_t{400});
        QVERIFY(rig.prompt.shown.empty());
    }

    // Diagrams that do not fit the grid or are of an unknown kind are skipped; nested pages
    // are ignored; a zero-width diagram is created.
    void diagramFile() {
        // Of the seven diagrams directly on page "One", three survive on the 7 by 2 grid: the wide
        // one, the one from column 2 to 2, and the histogram in the second row.
        PagesRig rig;
        const std::string page = "<Page Name=\"One\">" +
                                 Diagram("<grType>0</grType><pr>7</pr><title>wide</title>") +
                                 Diagram("<grType>1</grType><pl>1</pl><pr>8</pr>") +  // beyond 7 columns
                                 Diagram("<grType>3</grType>") + Diagram("<pl>2</pl><pr>2</pr>") +
                                 Diagram("<pl>-2147483648</pl><pr>1</pr>") + Diagram("<pt>-1</pt>") +  // before the grid
                                 Diagram("<grType>2</grType><pt>1</pt><pb>2</pb><XBinNum>0</XBinNum>") +
                                 "<Page Name=\"Nested\">" + Diagram("") + "</Page></Page><Page/>";
        // Choice 2 makes the start-up read lastDiagramsFile in place of the built-in pages.
        rig.options.startUpGraph = 2;
        rig.options.lastDiagramsFile = rig.Write("d.xml", System("Name=\"Sys\" PlotNumX=\"7\" PlotNumY=\"2\"", page));
        rig.pages.BuildStartupSystem();
        QVERIFY(rig.prompt.shown.empty());
        QCOMPARE(rig.pages.systemName, std::string("Sys"));
        // The nested page would make this 3. The second page is the empty one, which is kept
        // although it has neither a name nor diagrams.
        QCOMPARE(rig.pages.count(), 2);
        QCOMPARE(rig.pages.tabText(1), QString("No Name"));
        const auto plots = rig.Plots();
        QCOMPARE(plots.size(), std::size_t{3});
        QCOMPARE(plots[0]->title, std::string("wide"));
        QCOMPARE(plots[1]->cell, (TRect{2, 0, 2, 1}));
        QCOMPARE(plots[2]->kind, int(kHistogram));
        // A bin number of 0 in the file does not leave the histogram without bins; BinCount()
        // gives 100 for it.
        QCOMPARE(static_cast<TLMLineGraph*>(plots[2])->BinCount(), 100u);
        // Skipped diagrams use up no index: the histogram is the seventh in the file but the third
        // plot created.
        QCOMPARE(plots[2]->index, 2);
        // plotList has a slot per grid cell, 7 * 2 = 14, while Plots() gives just the three that
        // were created.
        QCOMPARE(rig.pages.Pages()[0]->plotList.size(), std::size_t{14});
        QCOMPARE(rig.options.diagramsFile, rig.options.lastDiagramsFile);
        // Painting draws nothing for the zero-width plot and does not fail.
        std::string error;
        // The page of 700 by 200 pixels is shared out over 7 by 2 cells, so a cell is 100 by 100
        // and the wide plot comes out as 700 by 100.
        const QImage img = rig.pages.Pages()[0]->Render(700, 200, &error);
        QVERIFY(error.empty());
        QVERIFY(plots[1]->image.isNull());
        QCOMPARE(plots[0]->image.size(), QSize(700, 100));
    }

    void gridDefaultsToOneCell() {
        PagesRig rig;
        // With no attributes on the system element, the grid and the name both come from defaults.
        rig.pages.BuildSystemFromFile(rig.Write("g.xml", System("", "<Page>" + Diagram("") + Diagram("") + "</Page>")));
        QCOMPARE(rig.pages.Context().gridCols, 1);
        QCOMPARE(rig.pages.Context().gridRows, 1);
        QCOMPARE(rig.Plots().size(), std::size_t{1});  // no slot left for the second
        QCOMPARE(rig.pages.systemName, std::string("Plot system"));
    }

    void failures_data() {
        QTest::addColumn<int>("how");  // 0 BuildSystemFromFile, 1 start-up default file, 2 start-up last used
        QTest::addColumn<QString>("xml");  // empty: no file
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("plots");  // plots on the first page; -1 no page
        // One diagram on purpose: a count of 1 shows that the file was used, since the built-in
        // pages would give 3.
        const QString ok = QString::fromStdString(System("PlotNumX=\"2\"", "<Page>" + Diagram("") + "</Page>"));
        // A missing file still leaves the user with pages: the 3 plots are those of the built-in
        // configuration. A file that exists but cannot be read has no such fallback in the rows
        // below.
        QTest::newRow("missing temporary file") << 0 << QString() << "StrErrorTemporaryPlotSet" << 3;
        QTest::newRow("missing default file") << 1 << QString() << "StrMainPlotSetNotExist" << 3;
        QTest::newRow("missing last used file") << 2 << QString() << "StrLastUsedSetNotExist" << 3;
        QTest::newRow("default file") << 1 << ok << "" << 1;
        // The DiagramSystem inside the foreign root is not searched for. The root name decides,
        // and this case has a message of its own.
        QTest::newRow("other root") << 0 << "<Filter><DiagramSystem/></Filter>" << "MSG_Invalid_XML_format" << -1;
        QTest::newRow("broken XML") << 0 << "<AE_Lumetra_Veltis><DiagramSystem>" << "MSG_Error_loading_XML" << -1;
        QTest::newRow("no DiagramSystem") << 0 << "<AE_Lumetra_Veltis/>" << "MSG_Error_loading_XML" << -1;
        // The second diagram raises the error. The plot before it stays, but the load goes no
        // further, so the second page is not made, which failures() checks by the page count.
        QTest::newRow("bad channel list keeps what was built")
            << 0
            << QString::fromStdString(System("PlotNumX=\"2\"", "<Page>" + Diagram("") +
                                                                  Diagram("<specialChannelsList>1,200</specialChannelsList>") +
                                                                  Diagram("") + "</Page><Page/>"))
            << "MSG_Error_loading_XML" << 1;
    }
    void failures() {
        QFETCH(int, how);
        QFETCH(QString, xml);
        QFETCH(QString, message);
        QFETCH(int, plots);
        PagesRig rig;
        // The start-up default file has a fixed name in the program folder, so how 1 only works
        // with this name. The other two ways are given the full path.
        const std::string name = how == 1 ? "VLT-WIN.XML" : "system.xml";
        const std::string path = xml.isEmpty() ? rig.dir.File(name) : rig.Write(name, xml.toStdString());
        if (how == 0) {
            rig.pages.BuildSystemFromFile(path);
        } else {
            // how doubles as the start-up choice: 1 for the default file, 2 for the one last used.
            rig.options.startUpGraph = how;
            rig.options.lastDiagramsFile = path;
            rig.pages.BuildStartupSystem();
        }
        if (message.isEmpty()) {
            QVERIFY(rig.prompt.shown.empty());
        } else {
            QCOMPARE(rig.prompt.shown.size(), std::size_t{1});
            QCOMPARE(rig.prompt.shown[0].caption, LangText("StrWarning"));
            const std::string key = message.toStdString();
            const std::string text = rig.LastMessage();
            // Messages about a missing file are compared whole, with the path in them. The one for
            // an invalid format takes no argument. The load error carries details of what went
            // wrong, so just the first 10 characters of its text are compared.
            if (key.rfind("Str", 0) == 0) QCOMPARE(text, LangFormat(key, path));
            else if (key == "MSG_Invalid_XML_format") QCOMPARE(text, LangText(key));
            else QVERIFY2(text.rfind(LangFormat(key, "").substr(0, 10), 0) == 0, text.c_str());
        }
        // With no page at all Plots() would throw, so the page count is asked instead.
        if (plots < 0) QCOMPARE(rig.pages.count(), 0);
        else QCOMPARE(static_cast<int>(rig.Plots().size()), plots);
        if (message == "MSG_Error_loading_XML" && plots > 0) QCOMPARE(rig.pages.count(), 1);
    }

    // Opening a file drops the zooms, rebuilds the pages and, with the time axis from the
    // data file, sets every time plot to 0 .. the time axis end in whole seconds.
    // Pages built before the data set (while a file loads) are kept for it, with the time
    // axes a build after it gives; the next file has them built again.
    void openDataFile_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<uint>("xMax");
        QTest::addColumn<bool>("builtBefore");
        // The last hit is at 185'500'000 * 4 ticks, four to a microsecond, that is 185.5 s, for
        // which the axis ends at 190. The 1000 in the other rows is what the built-in pages
        // configure.
        QTest::newRow("time axis from the data file") << true << 190u << false;
        QTest::newRow("configured time axis") << false << 1000u << false;
        QTest::newRow("time axis from the data file, pages built before") << true << 190u << true;
        QTest::newRow("configured time axis, pages built before") << false << 1000u << true;
    }
    void openDataFile() {
        QFETCH(bool, fromFile);
        QFETCH(uint, xMax);
        QFETCH(bool, builtBefore);
        PagesRig rig;
        rig.options.timeAxisFromFile = fromFile;
        // A zoom and a time window are left over from earlier work, so that opening the file has
        // something to drop.
        rig.options.PushZoom({1, 2});
        rig.options.timeWindowOn = true;
        std::vector<TLMGraph*> before;
        if (builtBefore) {
            rig.pages.BuildStartupSystemBeforeData();
            before = rig.Plots();
        }
        const std::string path = rig.dir.File("data.dta");
        WriteFile(path, DispFile({DispHit{Us(1000)}, DispHit{185'500'000ull * 4}}).v);
        QVERIFY(rig.pages.OpenDataFile(path));
        // Equal pointers mean that the plots themselves were kept, not replaced by others that
        // look alike.
        if (builtBefore) QCOMPARE(rig.Plots(), before);
        QVERIFY(rig.prompt.shown.empty());
        QVERIFY(rig.options.zoomStack.empty());
        QVERIFY(!rig.options.timeWindowOn);
        QCOMPARE(rig.common.dataSet, &rig.doc.DataSet());
        for (TLMGraph* g : rig.Plots()) {
            QCOMPARE(g->xMin, 0u);
            QCOMPARE(g->xMax, xMax);
        }
        QCOMPARE(rig.protocol.lines.size(), std::size_t{1});
        const std::string& line = rig.protocol.lines[0];
        // 13 is the length of "Data loaded" with its two tabs. Only the end of the line is
        // compared; what stands before the first tab is left open.
        QVERIFY(line.size() > path.size() && line.substr(line.size() - path.size() - 13) == "\tData loaded\t" + path);

        // Moves the axes away and turns the window on again, so that the reset below has both to
        // undo.
        rig.pages.SetTimeRangeAll(5, 6);
        rig.options.timeWindowOn = true;
        rig.doc.ResetTimeAxes();
        QVERIFY(!rig.options.timeWindowOn);
        QCOMPARE(rig.Plots()[0]->xMax, xMax);

        // A QPointer becomes null when its object is deleted. Comparing raw addresses would not
        // do, because a new plot may be given the address of the old one.
        const QPointer<TLMGraph> first = rig.Plots()[0];
        QVERIFY(rig.pages.OpenDataFile(path));
        QVERIFY(first.isNull());
        QCOMPARE(rig.Plots()[0]->xMax, xMax);
    }

    void openDataFileFailures_data() {
        QTest::addColumn<QByteArray>("bytes");  // empty: no file
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("unknown format") << QByteArray("just some text that is no data file at all\n");
    }
    // Either failure gives false, exactly one warning and no protocol line, and it still leaves a
    // page on screen.
    void openDataFileFailures() {
        QFETCH(QByteArray, bytes);
        PagesRig rig;
        const std::string path = rig.dir.File("bad.dta");
        if (!bytes.isEmpty()) std::ofstream(path, std::ios::binary) << bytes.toStdString();
        QVERIFY(!rig.pages.OpenDataFile(path));
        QCOMPARE(rig.prompt.shown.size(), std::size_t{1});
        QCOMPARE(rig.prompt.shown[0].icon, PromptIcon::Warning);
        QVERIFY(!rig.prompt.shown[0].text.empty());
        QVERIFY(rig.protocol.lines.empty());
        QCOMPARE(rig.pages.count(), 1);  // rebuilt from the start-up configuration
    }

    // Records out of time order stop the page paint with the time of the break.
    void paintStopsOnTimeOrder() {
        PagesRig rig;
        // The order of the records matters to event view: the rows of drawnTogetherAsOneByOne with
        // hits out of order have it off and paint without an error.
        rig.options.eventView = true;
        const std::string path = rig.dir.File("unsorted.dta");
        WriteFile(path, DispFile({DispHit{Us(500000)}, DispHit{Us(900000)}, DispHit{Us(100000)}}).v);
        // Opening succeeds; the break is found only when the page is painted. The third hit, at
        // 0.1 s, comes after one at 0.9 s, hence the 0.10 looked for in the message.
        QVERIFY(rig.pages.OpenDataFile(path));
        std::string error;
        rig.pages.Pages()[0]->Render(400, 300, &error);
        QCOMPARE(error.rfind(LangText("StrFileNoSortedAt"), 0), std::size_t{0});
        QVERIFY(error.find("0.10") != std::string::npos);
        // The request to redraw is used up even by a paint that stopped.
        QVERIFY(!rig.common.redrawAll);
    }

    // The page on screen: the surface fills the page and the plots show their images.
    void pageOnScreen() {
        PagesRig rig;
        rig.options.colorScheme = 2;  // black on white
        rig.pages.BuildStartupSystem();
        rig.pages.resize(640, 480);
        rig.pages.show();
        // Nothing is painted before the window is exposed, so the checks on images and dirty flags
        // have to wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pages));
        TLMTabSheet* sheet = rig.pages.Pages()[0];
        const QImage shot = sheet->grab().toImage();
        QCOMPARE(sheet->surface->size(), sheet->size());
        for (TLMGraph* g : rig.Plots()) {
            QVERIFY(!g->dirty);
            QCOMPARE(g->width(), sheet->width());
            // The frame runs 3 pixels outside the plot area. In the black on white scheme a black
            // pixel there can only be drawn, not background.
            const QPoint at = g->geometry().topLeft() + QPoint(g->area.left - 3, g->area.top - 3);
            QCOMPARE(shot.pixel(at) & 0xFFFFFFu, 0x000000u);  // corner of the axes frame
        }
    }

    // The plots of a page drawn together, their passes split by record range or by columns of
    // time, give the images and the event count of drawing them one by one in order, each in
    // one range: hits in time order, some far out of it, or in bursts on a few columns.
    void drawnTogetherAsOneByOne_data() {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("events");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("deleted");  // shown: the first pass is not light
        // The unary plus turns the enum value into an int, the type of the column; QTest does not
        // accept another type in a row.
        QTest::newRow("channels") << 0 << false << 1 << true << +kInOrder << true;
        QTest::newRow("channels, nothing framed") << 0 << false << 1 << false << +kInOrder << true;
        QTest::newRow("amount") << 1 << false << 1 << true << +kInOrder << true;
        QTest::newRow("dependences, events") << 2 << true << 1 << true << +kInOrder << true;
        QTest::newRow("channels, large points") << 0 << false << 3 << true << +kInOrder << true;
        QTest::newRow("amount, points of two") << 1 << false << 2 << true << +kInOrder << true;
        QTest::newRow("channels, points of ten, nothing framed") << 0 << false << 10 << false << +kInOrder << true;
        QTest::newRow("dependences, events, large points") << 2 << true << 3 << true << +kInOrder << true;
        QTest::newRow("out of time order") << 1 << false << 1 << true << +kSomeBack << false;
        QTest::newRow("out of time order, points of two") << 0 << false << 2 << true << +kSomeBack << false;
        QTest::newRow("bursts, points of two") << 0 << false << 2 << true << +kBursts << false;
        QTest::newRow("bursts, points of ten") << 1 << false << 10 << false << +kBursts << false;
        QTest::newRow("bursts a pixel apart, points of ten") << 0 << false << 10 << true << +kCloseBursts << false;
        // Every first pass light: swept together.
        QTest::newRow("amount, swept") << 1 << false << 1 << true << +kInOrder << false;
        QTest::newRow("channels, points of three, swept") << 0 << false << 3 << true << +kInOrder << false;
    }
    void drawnTogetherAsOneByOne() {
        QFETCH(int, viewType);
        QFETCH(bool, events);
        QFETCH(int, pointSize);
        QFETCH(bool, marked);
        QFETCH(int, order);
        QFETCH(bool, deleted);
        PagesRig rig;
        rig.options.viewType = viewType;
        rig.options.eventView = events;
        rig.options.shadowHits = true;
        rig.options.showDeleted = deleted;
        rig.options.showParamData = true;
        rig.options.SetPointSize(pointSize);
        rig.options.startUpGraph = 2;
        rig.options.lastDiagramsFile = AE_SAMPLES_DIR "/demo_diagrams.xml";
        // Hits of 16 channels, many on the same pixels, and parametric records.
        Bytes b = DispHeader();
        TestRandom next{12345};
        for (std::uint64_t i = 0; i < 4000; ++i) {
            DispHit h;
            // The random part stays below the step of 40000, so the times rise strictly unless one
            // of the orders below replaces them.
            h.ticks = Us(40000 * i + next(30000));
            // Every 97th hit falls back to half its time: hit 50 lies at 1 s between neighbours
            // near 2 s, hit 3930 at 78.6 s instead of about 157 s.
            if (order == kSomeBack && i % 97 == 50) h.ticks = Us(40000 * (i / 2));
            // Sixteen bursts of 250 hits, 4 s apart. Within a burst the times are 0 to 2
            // microseconds in random order, so they are not sorted either.
            if (order == kBursts) h.ticks = Us(4'000'000 * (i / 250) + next(3));
            // Here the bursts are 0.2 s apart and end near 3 s. The last hit is put at 160 s so
            // that the file spans as long a time as with the other orders.
            if (order == kCloseBursts) h.ticks = i == 3999 ? Us(160'000'000) : Us(200'000 * (i / 250) + next(3));
            h.channel = 1 + next(16);
            h.amplitude = 30 + next(70);
            h.counts = 1 + next(900);
            h.energy = next(5000);
            h.duration = 1 + next(90000);
            h.rise = next(300);
            h.parametric = next(9000);
            DispHitMessage(b, h);
            // Every 40th hit is followed by a parametric record at the same time, 100 in all, so
            // the passes meet records that are not hits.
            if (i % 40 == 0) DispParametric(b, h.ticks, static_cast<unsigned>(i));
        }
        const std::string path = rig.dir.File("mixed.dta");
        WriteFile(path, b.v);
        QVERIFY(rig.pages.OpenDataFile(path));
        int n = 0;
        for (LMShortHit& h : rig.doc.DataSet().Records()) {
            // Only hits are counted, so the marks do not depend on where the parametric records
            // lie. Every 7th hit gets one frame bit, which varies: hit 7 gets bit 7, hit 14 bit 6,
            // hit 56 bit 0. Hit 77 is both framed and grouped.
            if (h.kind != kHit || !marked) continue;
            ++n;
            if (n % 7 == 0) h.frames = static_cast<std::uint16_t>(1u << (n % 8));
            if (n % 11 == 0) h.status |= kStatusGrouped;
            if (n % 13 == 0) h.status |= kStatusDeleted;
        }
        // The time page (coloured points over time), the distributions (six plots) and the channels.
        const auto sheets = rig.pages.Pages();
        QCOMPARE(sheets.size(), std::size_t{3});
        QCOMPARE(sheets[1]->Plots().size(), std::size_t{6});
        TPlotContext& ctx = rig.pages.Context();
        for (TLMTabSheet* sheet : sheets) {
            // A low limit makes a file of some 4000 records worth splitting into ranges.
            ctx.minRangeRecords = 100;
            ctx.sweepChunkRecords = 7;  // ranges of several chunks
            rig.common.redrawAll = true;
            // Set back to -1 so that the drawing has to count the events itself and no earlier
            // count can pass for its result.
            rig.doc.DataSet().eventCount = -1;
            std::string error;
            sheet->Render(900, 500, &error);
            QVERIFY(error.empty());
            std::vector<QImage> together;
            // copy() duplicates the pixels. A plain assignment would share them, and the next
            // drawing would then detach to a new buffer instead of drawing over the old one.
            for (TLMGraph* g : sheet->Plots()) together.push_back(g->image.copy());
            const std::int32_t eventCount = rig.doc.DataSet().eventCount;
            QCOMPARE(eventCount > 0, events);
            // Drawn again over what the last drawing left (its memos).
            rig.common.redrawAll = true;
            sheet->Render(900, 500, &error);
            for (std::size_t i = 0; i < together.size(); ++i) QVERIFY(sheet->Plots()[i]->image == together[i]);

            // No data set reaches 2^40 records, so from here on each pass runs in one range, which
            // gives the images to compare with.
            ctx.minRangeRecords = std::size_t{1} << 40;
            rig.doc.DataSet().eventCount = -1;
            const auto plots = sheet->Plots();
            for (std::size_t i = 0; i < plots.size(); ++i) {
                plots[i]->Redraw();
                QVERIFY2(plots[i]->image == together[i], plots[i]->title.c_str());
            }
            QCOMPARE(rig.doc.DataSet().eventCount, eventCount);
        }
    }

    // Point plots off the time axis (ranges drawn into layers) swept together with a
    // histogram, a few records at a time, give the images of drawing them one by one.
    void layeredPassesSweptAsOneByOne() {
        PagesRig rig;
        rig.options.viewType = 0;
        rig.options.SetPointSize(3);
        rig.options.startUpGraph = 2;
        // Neither the x nor the y parameter is in this common part; each point plot below adds its
        // own pair, so that the two differ.
        const std::string point = "<grType>0</grType><xMin>0</xMin><xMax>100</xMax><yMin>0</yMin>";
        rig.options.lastDiagramsFile = rig.Write(
            "light.xml",
            System("Name=\"Light\" PlotNumX=\"2\" PlotNumY=\"2\"",
                   "<Page Name=\"Off time\">" +
                       Diagram(point + "<pr>1</pr><pb>1</pb><xPar>256</xPar><yPar>8</yPar><yMax>300</yMax>") +
                       Diagram(point + "<pl>1</pl><pr>2</pr><pb>1</pb><xPar>256</xPar><yPar>32</yPar><yMax>900</yMax>") +
                       Diagram("<grType>2</grType><pt>1</pt><pr>2</pr><pb>2</pb><xPar>2</xPar><yPar>0</yPar>"
                               "<xMin>0</xMin><xMax>20</xMax><yMin>0</yMin><yMax>100</yMax><XBinNum>20</XBinNum>"
                               "<YCumType>1</YCumType><YBinSumType>4</YBinSumType>") +
                       "</Page>"));
        Bytes b = DispHeader();
        TestRandom next{777};
        // The times rise in even steps, so only the position in the plot, not the order of
        // records, puts hits from different ranges on the same pixel. There the last one drawn
        // must win as it does in a single range.
        for (std::uint64_t i = 0; i < 3000; ++i) {
            DispHit h;
            h.ticks = Us(40000 * i);
            h.channel = 1 + next(16);
            h.amplitude = 30 + next(40);  // many hits on the same pixels
            h.counts = 1 + next(900);
            h.rise = next(300);
            DispHitMessage(b, h);
        }
        const std::string path = rig.dir.File("light.dta");
        WriteFile(path, b.v);
        QVERIFY(rig.pages.OpenDataFile(path));
        TLMTabSheet* sheet = rig.pages.Pages().at(0);
        QCOMPARE(sheet->Plots().size(), std::size_t{3});
        TPlotContext& ctx = rig.pages.Context();
        ctx.minRangeRecords = 100;
        ctx.sweepChunkRecords = 7;
        rig.common.redrawAll = true;
        std::string error;
        sheet->Render(900, 500, &error);
        QVERIFY(error.empty());
        // The images still hold the drawing made together; each is copied just before its plot is
        // drawn alone.
        ctx.minRangeRecords = std::size_t{1} << 40;
        for (TLMGraph* g : sheet->Plots()) {
            const QImage together = g->image.copy();
            g->Redraw();
            QVERIFY2(g->image == together, g->title.c_str());
        }
    }

    // The same check of the frame corner as in pageOnScreen, but with no window shown: Render
    // alone has to lay out the plots and draw them.
    void renderPlacesEveryPlot() {
        PagesRig rig;
        rig.options.colorScheme = 2;  // black on white
        const std::string path = rig.dir.File("data.dta");
        WriteFile(path, DispFile({DispHit{Us(1000)}, DispHit{Us(2'000'000)}}).v);
        QVERIFY(rig.pages.OpenDataFile(path));
        std::string error;
        const QImage img = rig.pages.Pages()[0]->Render(600, 300, &error);
        QVERIFY(error.empty());
        QCOMPARE(img.size(), QSize(600, 300));
        for (TLMGraph* g : rig.Plots()) {
            QVERIFY(!g->dirty);
            const QPoint at = g->geometry().topLeft() + QPoint(g->area.left - 3, g->area.top - 3);
            QCOMPARE(img.pixel(at) & 0xFFFFFFu, 0x000000u);  // corner of the axes frame
        }
    }

    // Pages built and their plots' images made before the file is loaded paint the page the
    // pages built after it do, into those images.
    void pagePreparedBeforeTheData() {
        PagesRig after, before;
        const std::string path = after.dir.File("data.dta");
        WriteFile(path, DispFile({DispHit{Us(1000)}, DispHit{Us(700'000), 4, 70}, DispHit{Us(2'000'000), 2, 55}}).v);
        before.pages.BuildStartupSystemBeforeData();
        // The size has to be that of the Render call below, or the images made here would not fit
        // the plots.
        before.pages.Pages()[0]->PrepareImages(600, 300);
        // Addresses only, read with constBits(), which does not detach. Keeping QImage copies
        // would share the pixels and force the drawing into new buffers, so the comparison at the
        // end would fail.
        std::vector<const uchar*> made;
        for (TLMGraph* g : before.Plots()) made.push_back(g->image.constBits());
        QVERIFY(before.pages.OpenDataFile(path));
        QVERIFY(after.pages.OpenDataFile(path));
        std::string error;
        const QImage img = before.pages.Pages()[0]->Render(600, 300, &error);
        QVERIFY(error.empty());
        QVERIFY(img == after.pages.Pages()[0]->Render(600, 300, &error));
        for (std::size_t i = 0; i < made.size(); ++i) QCOMPARE(before.Plots()[i]->image.constBits(), made[i]);
    }

    // The data passes of a page that follow a load draw what the page draws after it: with
    // the time axes the file gives, with other axes set meanwhile (what followed is left),
    // and after a load that failed. Where nothing they read has changed the page draws what
    // followed, even records of another file.
    void followedLoad_data() {
        QTest::addColumn<int>("axesEnd");  // 0: from the file's end
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("otherFile");
        QTest::newRow("axes of the file") << 0 << false << false;
        QTest::newRow("other axes") << 5 << false << false;
        QTest::newRow("failed load") << 0 << true << false;
        QTest::newRow("what followed is drawn") << 0 << false << true;
    }
    void followedLoad() {
        QFETCH(int, axesEnd);
        QFETCH(bool, fails);
        QFETCH(bool, otherFile);
        PagesRig normal, followed;
        // Both files use the same seed and so have the same times and channels. A shift of 17
        // changes each amplitude: a draw of 10 gives 40 in one file and 57 in the other, a draw of
        // 49 gives 79 and, past the wrap at 60, 36.
        auto write = [&](const std::string& name, unsigned amplitudeShift) {
            std::vector<DispHit> hits;
            TestRandom rnd{7};
            // 60'000 hits 50 microseconds apart, so the last one is at about 3 s.
            for (std::uint64_t i = 0; i < 60'000; ++i)
                hits.push_back({.ticks = Us(1000 + i * 50), .channel = 1 + rnd(4), .amplitude = 30 + (rnd(50) + amplitudeShift) % 60});
            const std::string path = normal.dir.File(name);
            WriteFile(path, DispFile(hits).v);
            return path;
        };
        const std::string path = write("data.dta", 0), other = write("other.dta", 17);
        followed.pages.BuildStartupSystemBeforeData();
        TLMTabSheet& sheet = *followed.pages.Pages()[0];
        // The end of the time axis is needed before the load has finished, so it is estimated from
        // the file and the axes are set from that.
        const std::optional<double> guess = GuessMaxTime(path);
        QVERIFY(guess);
        const ZoomRange r = axesEnd ? ZoomRange{0, axesEnd} : AAnalysisDoc::TimeRangeOfAxisEnd(TimeAxisEnd(*guess));
        followed.pages.SetTimeRangeAll(r.from, r.to);
        sheet.PrepareImages(600, 300);
        LoadWatch watch;
        LMDataSet loading;
        // The exceptions are caught inside the thread, since one that left it would end the
        // program. The thread uses locals by reference and must be joined before they go.
        std::thread loader([&] {
            try {
                LoadDataSet(loading, fails ? followed.dir.File("missing.dta") : path, &watch);
            } catch (const EDataLoadFailed&) {
            } catch (const EDataFileText&) {
            }
        });
        std::vector<char> took;
        // Runs here while the loader is still at work, one plot after the other. No check may
        // stand before the join: a failing QCOMPARE returns at once, and destroying a thread not
        // yet joined ends the program.
        for (TLMGraph* g : followed.Plots()) took.push_back(g->FollowLoad(watch));
        loader.join();
        // Each of the three plots reports whether it could follow the load to its end, which is
        // not so when the file is missing.
        QCOMPARE(took, (std::vector<char>{!fails, !fails, !fails}));
        // After a failed load the file is opened the normal way. With otherFile a different file
        // is opened, although the plots followed the first. Otherwise the document takes over the
        // set the thread has loaded, without reading the file again.
        if (fails) QVERIFY(followed.pages.OpenDataFile(path));
        else if (otherFile) QVERIFY(followed.pages.OpenDataFile(other));  // same times, other amplitudes
        else QVERIFY(followed.doc.Open(path, [&](LMDataSet& ds) { ds = std::move(loading); }));
        QVERIFY(normal.pages.OpenDataFile(path));
        std::string error;
        const QImage drawn = sheet.Render(600, 300, &error);
        QVERIFY(error.empty());
        QVERIFY(drawn == normal.pages.Pages()[0]->Render(600, 300, &error));
        // The image equals that of the first file although the second is open. That says something
        // only if the two files draw differently, so a third rig shows that they do.
        if (otherFile) {
            PagesRig second;
            QVERIFY(second.pages.OpenDataFile(other));
            QVERIFY(!(drawn == second.pages.Pages()[0]->Render(600, 300, &error)));
        }
    }
};

// Supplies main(), with the application object that the widgets need. The class has Q_OBJECT in a
// source file, so the moc output is included after it.
QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
