// The analysis program's main window on the real widgets, off-screen: an in-memory settings
// store, a temporary program folder with the language files and the default test setup, and a
// small DiSP file as the argument.
#include <QLabel>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSpinBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DispFixture.h"
#include "TVltMain.h"
#include "plots/TLMPageControl.h"
#include "plots/ui/TDiagramManagerForm.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"
#include "shell/SettingsStore.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/TStatusBar.h"
#include "shell/ui/TOptionsForm.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TTimeMarkForm.h"
#include "shell/ui/TZoomParamForm.h"
#include "NextModal.h"
#include "evaluation/ui/TFTestSetup.h"

using namespace ae;
using namespace ae::test;

namespace {

namespace fs = std::filesystem;

// 40 hits one second apart on channels 1..4, amplitudes 40..79: every hit a first hit.
std::vector<DispHit> DemoHits() {
    // One second is 4,000,000 ticks: the first hit is at 1 s on channel 1 with amplitude 40, the
    // last at 40 s on channel 4 with 79.
    std::vector<DispHit> hits;
    for (unsigned i = 0; i < 40; ++i)
        hits.push_back(DispHit{.ticks = (i + 1) * 4'000'000ull, .channel = 1 + i % 4, .amplitude = 40 + i});
    return hits;
}

// A main window with everything it depends on. The window holds pointers to the store and the
// prompt and works in the folder, so it must stay the last member: members are destroyed in
// reverse order, and the window then goes while the others still exist.
struct VltRig {
    TempDir dir;
    MemorySettingsStore store;
    ScriptedPrompt prompt;
    std::string demo;
    std::unique_ptr<TVltMain> window;

    // Fills the folder before any window exists. copy_file throws when its source is absent, so a
    // build without the language files beside the test program stops here rather than in some
    // later check.
    VltRig() {
        const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
        for (const char* f : {kLangFileEnglish, kLangFileRussian}) fs::copy_file(bin / f, dir.File(f));
        fs::copy_file(fs::path(AE_VELTAN_DIR) / "veltan.INI", dir.File("veltan.INI"));
        demo = dir.File("demo.dta");
        WriteFile(demo, DispFile(DemoHits()).v);
    }
    // Options that the window reads at startup have to be set before Start.
    void Set(const char* name, const std::string& value) { store.WriteText(kVeltisSettingsKey, name, value); }
    // With `show` false the window is only constructed, which lets a test see what construction
    // alone does. Calling Start again would replace the earlier window.
    TVltMain& Start(const QStringList& args, bool show = true) {
        VltStart s;
        s.settings = &store;
        s.prompt = &prompt;
        s.programFolder = dir.path().string() + "/";
        s.arguments = args;
        window = std::make_unique<TVltMain>(s);
        if (show) {
            window->show();
            // The result is dropped on purpose: a window that is not exposed in time does not fail
            // the test here, and the checks that follow decide.
            [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
        }
        return *window;
    }
    TVltMain& StartWithDemo() { return Start({QString::fromStdString(demo)}); }
    // Collects the plots of all pages, the hidden ones included. Opening a file or applying a plot
    // system rebuilds the pages, so pointers taken before that must not be used afterwards.
    std::vector<TLMGraph*> AllPlots() const {
        std::vector<TLMGraph*> v;
        for (TLMTabSheet* s : window->PageControl()->Pages())
            for (TLMGraph* g : s->Plots()) v.push_back(g);
        return v;
    }
    // Looks on the first page only. The callers use the result without a null check, so the page
    // system in use must have a point plot there.
    TLMGraph* PointPlot() const {
        for (TLMGraph* g : window->PageControl()->Pages().front()->Plots())
            if (g->kind == kPointPlot) return g;
        return nullptr;
    }
    QString Panel(int i) const { return window->Status()->panelText(i); }
    // Searches for a part of the line, so the caller need not know the time stamp in front of the
    // message.
    bool Logged(const std::string& message) const {
        for (const std::string& l : window->Protocol().lines)
            if (l.find(message) != std::string::npos) return true;
        return false;
    }
    // The key is sent to the main window itself, whichever child has the focus.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key), mods);
    }
    // Lets the shown page paint.
    void Paint() {
        // repaint() draws at once, unlike update(), so when this returns the drawing is done and
        // the events it posted have been handled too.
        for (TLMGraph* g : window->PageControl()->Pages().front()->Plots()) g->repaint();
        window->PageControl()->currentWidget()->repaint();
        QCoreApplication::processEvents();
    }
    // A drag across the middle of the point plot's data area.
    void DragFrame(Qt::KeyboardModifiers mods = Qt::NoModifier) {
        TLMGraph* g = PointPlot();
        // Two pixels inside each edge keep both ends of the drag within the data area while the
        // frame still covers almost all of it. The corners are read from the plot as it stands, so
        // the tests call Paint first.
        const QPoint a(g->area.left + 2, g->area.top + 2), b(g->area.right - 2, g->area.bottom - 2);
        QTest::mousePress(g, Qt::LeftButton, mods, a);
        QTest::mouseMove(g, b);
        QTest::mouseRelease(g, Qt::LeftButton, mods, b);
    }
};

// The number is padded on the right to nine places, and the comparisons include the padding: 40
// gives "HITS:40" and seven spaces.
QString Counter(const char* prefix, unsigned n) { return QString::asprintf("%s%-9u", prefix, n); }

}  // namespace

// Each test that needs a window builds its own VltRig, so settings, files and protocol lines do
// not carry over from one to the next. Modal dialogs block the call that opens them; the tests
// therefore queue the action on the dialog first, and it runs inside the dialog's own event loop.
class VltMainTest : public QObject {
    Q_OBJECT
private slots:
    void startWithArguments_data() {
        QTest::addColumn<int>("kind");  // 0 the data file, 1 another extension, 2 two arguments
        QTest::addColumn<bool>("opened");
        QTest::newRow("data file") << 0 << true;
        QTest::newRow("other extension") << 1 << false;
        QTest::newRow("two arguments") << 2 << false;
    }
    void startWithArguments() {
        QFETCH(int, kind);
        QFETCH(bool, opened);
        VltRig rig;
        const QString demo = QString::fromStdString(rig.demo);
        const std::string text = rig.dir.Write("notes.txt", "x");
        // The last case passes the same good file twice, so only the number of arguments can be
        // what keeps it from opening.
        const QStringList args = kind == 0 ? QStringList{demo}
                                 : kind == 1 ? QStringList{QString::fromStdString(text)}
                                             : QStringList{demo, demo};
        TVltMain& w = rig.Start(args);
        QCOMPARE(w.objectName(), QStringLiteral("VltMain"));
        QCOMPARE(w.windowTitle(), opened ? QStringLiteral("AE Veltis - ") + demo : QStringLiteral("AE Veltis"));
        QCOMPARE(w.Document().DataSet().IsLoaded(), opened);
        QCOMPARE(rig.Logged("Data loaded"), opened);
        // Pages exist even when no data was loaded.
        QVERIFY(!w.PageControl()->Pages().empty());
        // A clean first start: default test setup beside the program, no diagram file used yet.
        QVERIFY2(rig.prompt.shown.empty(), rig.prompt.shown.empty() ? "" : rig.prompt.shown.front().text.c_str());
        // Compares only what follows the first tab, since the time stamp before it changes with
        // each run.
        QCOMPARE(w.Protocol().lines.front().substr(w.Protocol().lines.front().find('\t') + 1), std::string("VLT launched"));
        // The one-time start runs once whatever the show events.
        w.hide();
        w.show();
        QCOMPARE(w.StartCount(), 1);
    }

    void startupWarningsAreReadable_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("0");
        QTest::newRow("Russian") << QStringLiteral("1");
    }
    void startupWarningsAreReadable() {
        QFETCH(QString, language);
        VltRig rig;
        // Without the default test setup the start has exactly one thing to warn about.
        fs::remove(rig.dir.File("veltan.INI"));
        rig.Set("ProgramLanguage", language.toStdString());
        // The window is never shown, so the warning must come from its construction.
        rig.Start({}, false);
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        const std::string text = rig.prompt.shown.front().text;
        QCOMPARE(text, LangText("StrUnknINI"));
        // The comparison above would also hold if both lookups failed in the same way, so the
        // texts that stand for a failed lookup are ruled out here.
        QVERIFY(text != "Missing Lang File" && text.front() != '[');
        // The stored setting "0" selects the English file and "1" the Russian one.
        QCOMPARE(LanguageFilePath(), rig.dir.File(language == "1" ? kLangFileRussian : kLangFileEnglish));
    }

    void statusPanelsShowTheCounters() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        rig.Paint();
        const StatusTexts t = StatusBarTexts(w.Document().DataSet(), false);
        // Checked against a fixed number as well as against StatusBarTexts, so a wrong count in
        // the data set would not agree with itself.
        QCOMPARE(rig.Panel(1), Counter("HITS:", 40));
        QCOMPARE(rig.Panel(1), QString::fromStdString(t.hits));
        // Outside the event view no events are counted, and the panel shows a dash.
        QCOMPARE(rig.Panel(2), QStringLiteral("EVNT: - "));
        QCOMPARE(rig.Panel(3), QString::fromStdString(t.framed));
        QCOMPARE(rig.Panel(4), QString::fromStdString(t.grouped));
        QCOMPARE(rig.Panel(5), QString::fromStdString(t.deleted));
        // A file of ten million hits still shows whole counters.
        int counters = 0;
        for (const QLabel* label : w.Status()->findChildren<QLabel*>()) {
            for (const char* prefix : {"HITS:", "FRMD:", "GRPD:", "DLTD:"}) {
                if (!label->text().startsWith(QLatin1String(prefix))) continue;
                ++counters;
                // Uses the label's own font and the width inside its frame. The eight digits of
                // 10400022 are padded to nine places, so the text measured is as long as the one
                // shown.
                QVERIFY2(label->fontMetrics().horizontalAdvance(Counter(prefix, 10400022)) <= label->contentsRect().width(),
                         prefix);
            }
        }
        // Guards the loop itself: if the prefixes changed, no label would match and the width
        // check would pass without having measured anything.
        QCOMPARE(counters, 4);
    }

    void viewTypeKeysRedrawEveryPlot_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("viewType");
        QTest::newRow("F6") << int(Qt::Key_F6) << QStringLiteral("DependAction") << 2;
        QTest::newRow("F7") << int(Qt::Key_F7) << QStringLiteral("ColorChanAction") << 0;
    }
    void viewTypeKeysRedrawEveryPlot() {
        QFETCH(int, key);
        QFETCH(QString, action);
        QFETCH(int, viewType);
        VltRig rig;
        fs::copy_file(fs::path(AE_SAMPLES_DIR) / "demo_diagrams.xml", rig.dir.File("VLT-WIN.XML"));
        // This option and the copied VLT-WIN.XML together give the window several pages; the check
        // of the page count makes sure of it.
        rig.Set("StartUpGraph", "1");
        TVltMain& w = rig.StartWithDemo();
        QVERIFY(w.PageControl()->Pages().size() > 1);
        // Draws the plots of hidden pages too, so that a dirty flag seen later can come only from
        // the key.
        for (TLMTabSheet* s : w.PageControl()->Pages())
            for (TLMGraph* g : s->Plots()) g->RedrawIfNeeded();
        for (TLMGraph* g : rig.AllPlots()) QVERIFY(!g->dirty);
        rig.Key(key);
        QCOMPARE(w.Options().viewType, viewType);
        QVERIFY(w.Action(action.toLatin1().constData())->isChecked());
        // The new view type has to reach the plots on pages that are not shown, or they would
        // appear in the old one when their tab is opened.
        for (TLMGraph* g : rig.AllPlots()) QVERIFY(g->dirty);
        // Exactly one of the three view-type buttons is down.
        int checked = 0;
        // isChecked() adds 1 or 0. With the key's own action known to be checked, a total of 1
        // means that the other two are up.
        for (const char* n : {"DependAction", "ColorChanAction", "ColorAmountAction"}) checked += w.Action(n)->isChecked();
        QCOMPARE(checked, 1);
    }

    // Draws the same page twice, in the window and with the lumetra program, from the same data
    // and diagram files at the same size, and expects identical pixels.
    void pageEqualsTheCommandLineRendering() {
        VltRig rig;
        const std::string diagrams = rig.dir.File("VLT-WIN.XML");
        fs::copy_file(fs::path(AE_SAMPLES_DIR) / "demo_diagrams.xml", diagrams);
        const std::string data = rig.dir.File("demo_disp.dta");
        fs::copy_file(fs::path(AE_SAMPLES_DIR) / "demo_disp.dta", data);
        rig.Set("StartUpGraph", "1");
        TVltMain& w = rig.Start({QString::fromStdString(data)});
        w.resize(1100, 760);
        // The command line counts pages from 1 and the page control from 0, hence the page - 1
        // below.
        for (int page : {1, 3}) {
            w.PageControl()->setCurrentIndex(page - 1);
            // Lets the newly selected page settle into its place before it is grabbed.
            QCoreApplication::processEvents();
            TPageSurface* surface = w.PageControl()->Pages()[static_cast<std::size_t>(page - 1)]->surface;
            // Both images are brought to RGB32, because images of different formats never compare
            // equal; the alpha byte plays no part in this format.
            const QImage shown = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QSet<QRgb> colours;  // plots drawn, not an empty page
            // Sampling every seventh pixel is enough to tell a drawn page from a blank one;
            // without this, two empty pages would count as a match.
            for (int y = 0; y < shown.height(); y += 7)
                for (int x = 0; x < shown.width(); x += 7) colours.insert(shown.pixel(x, y));
            QVERIFY(colours.size() > 3);
            const QString png = QString::fromStdString(rig.dir.File("page" + std::to_string(page) + ".png"));
            // The size is taken from the grabbed image, so a page 900 wide and 600 high is
            // requested as "900x600".
            const QStringList args = {QStringLiteral("render"), QString::fromStdString(data),
                                      QStringLiteral("--diagrams"), QString::fromStdString(diagrams),
                                      QStringLiteral("--page"), QString::number(page),
                                      QStringLiteral("--size"), QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height()),
                                      QStringLiteral("--png"), png};
            // Waits for the program to end. A start failure or a crash gives a negative result, so
            // it fails this check as well.
            QCOMPARE(QProcess::execute(QStringLiteral(AE_LUMETRA_BIN), args), 0);
            const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(rendered.size(), shown.size());
            QVERIFY2(rendered == shown, qPrintable(QStringLiteral("page %1 differs").arg(page)));
        }
    }

    void framesGroupsAndDeletion() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        rig.Paint();
        rig.DragFrame();
        QVERIFY(rig.Logged("New selection:"));
        // Kept in a variable because the keys below change the counters: the same hits are
        // expected first as framed, then as grouped, then as deleted.
        const std::int32_t framed = w.Document().DataSet().framedCount;
        QVERIFY(framed > 0);
        QCOMPARE(rig.Panel(3), Counter("FRMD:", static_cast<unsigned>(framed)));
        rig.Key(Qt::Key_Insert);  // grouped with OR
        QCOMPARE(rig.Panel(4), Counter("GRPD:", static_cast<unsigned>(framed)));
        // Delete acts on the group: its hits move to the deleted counter and the group falls back
        // to 0.
        rig.Key(Qt::Key_Delete);
        QCOMPARE(rig.Panel(5), Counter("DLTD:", static_cast<unsigned>(framed)));
        QCOMPARE(rig.Panel(4), Counter("GRPD:", 0));
        QVERIFY(rig.Logged("deleted..."));
    }

    void eventViewRemovesFramesAndCountsEvents() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        rig.Paint();
        // Makes frames first, so that their removal by F9 can be seen.
        rig.DragFrame();
        QVERIFY(w.Common().HasFrames());
        rig.Key(Qt::Key_F9);
        QVERIFY(w.Options().eventView);
        QVERIFY(w.Action("EventViewAction")->isChecked());
        QVERIFY(!w.Common().HasFrames());
        QCOMPARE(w.Document().DataSet().framedCount, 0);
        // Events are counted while the plots are drawn, so the panel is read only after a paint.
        rig.Paint();
        // The count of the pass just drawn: every hit is a first hit.
        QCOMPARE(rig.Panel(2), Counter("EVNT:", 40));
    }

    void unzoomOnEmptyStackChangesNothing() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        TLMGraph* g = rig.PointPlot();
        // With nothing on the zoom stack F3 must leave no trace, so both the range and the number
        // of protocol lines are recorded before it.
        const auto before = std::pair(g->xMin, g->xMax);
        const std::size_t lines = w.Protocol().lines.size();
        rig.Key(Qt::Key_F3);
        QCOMPARE(std::pair(g->xMin, g->xMax), before);
        QVERIFY(w.Options().ZoomEmpty());
        QVERIFY(!w.Options().timeWindowOn);
        QCOMPARE(w.Protocol().lines.size(), lines);
    }

    void scrollKeys_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("newFrom");
        QTest::addColumn<int>("newTo");
        // The window keeps its width of 8: 2 to 10 ends up as 0 to 8 and is not cut off at the
        // left edge.
        QTest::newRow("left clamps at 0") << 2 << 10 << false << 0 << 8;
        // A width of 9 gives a step of 3, so 0 to 9 becomes 3 to 12.
        QTest::newRow("right by a third") << 0 << 9 << true << 3 << 12;
        // A third of 1 is 0 in whole seconds; the step is then 1, or the key would do nothing in
        // narrow windows.
        QTest::newRow("right of a 1 s window") << 5 << 6 << true << 6 << 7;
        QTest::newRow("left by a third") << 30 << 39 << false << 27 << 36;
    }
    void scrollKeys() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, right);
        QFETCH(int, newFrom);
        QFETCH(int, newTo);
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        w.ToolBar()->hide();  // the keys work without the tool bar
        // The zoom stack and the plots' ranges are set separately, so both are needed to reach the
        // state that a real zoom leaves.
        w.Options().PushZoom({from, to});
        w.PageControl()->SetTimeRangeAll(from, to);
        rig.Key(right ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(w.Options().ZoomTop(), (ZoomRange{newFrom, newTo}));
        // Scrolling pushes the new range on top of the old one instead of replacing it, which is
        // why F3 has to be pressed twice below to empty the stack.
        QCOMPARE(w.Options().zoomStack.size(), std::size_t(2));
        TLMGraph* g = rig.PointPlot();
        QCOMPARE(std::pair(g->xMin, g->xMax), std::pair(std::uint32_t(newFrom), std::uint32_t(newTo)));
        // UnZoom goes back to the range below, then to the start range.
        rig.Key(Qt::Key_F3);
        QCOMPARE(std::pair(g->xMin, g->xMax), std::pair(std::uint32_t(from), std::uint32_t(to)));
        rig.Key(Qt::Key_F3);
        QVERIFY(w.Options().ZoomEmpty());
        QCOMPARE(g->xMin, 0u);
        QCOMPARE(g->xMax, static_cast<std::uint32_t>(w.Document().DataSet().timeAxisEnd));
    }

    void allClearsBoxesUntilRefresh() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        // This shortcut changes only the boxes; the options, and with them the plots, keep their
        // channels until F5.
        rig.Key(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        for (int c = 1; c <= kChannelCount; ++c) QVERIFY(!w.ChannelsPanel()->Box(c)->isChecked());
        QVERIFY(w.Options().checkedChan.all());  // the plots keep every channel
        // F5 carries the state of the boxes over into the options.
        rig.Key(Qt::Key_F5);
        QVERIFY(w.Options().checkedChan.none());
        // With the boxes all clear, the same shortcut checks them again.
        rig.Key(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        rig.Key(Qt::Key_F5);
        QVERIFY(w.Options().checkedChan.all());
    }

    void channelsPanelOrder() {
        VltRig rig;
        TVltMain& w = rig.Start({});
        TChannelsPanel* p = w.ChannelsPanel();
        // Positions are converted to the panel's coordinates, because those of a box are relative
        // to its direct parent and need not be comparable with another box's.
        auto at = [p](int c) { return p->Box(c)->mapTo(p, QPoint(0, 0)); };
        // The order being checked: 1 and 33 head two columns side by side, and 65 and 97 start a
        // second pair of columns below them, with 65 under 1.
        QVERIFY(at(1).x() < at(33).x());
        QCOMPARE(at(1).y(), at(33).y());
        QCOMPARE(at(65).x(), at(1).x());
        QCOMPARE(at(97).y(), at(65).y());
        QVERIFY(at(65).y() > at(32).y());
        // A gap after every 8 channels.
        QVERIFY(at(9).y() - at(8).y() > at(8).y() - at(7).y());
    }

    void closeWritesOptionsAndProtocol() {
        VltRig rig;
        rig.Set("WriteReport", "1");
        TVltMain& w = rig.StartWithDemo();
        // This and the next action move two options away from their start values, so the texts "2"
        // and "3" checked below show that current values are written.
        rig.Key(Qt::Key_F6);
        w.Action("AlignLeftItem")->trigger();
        // Forgets the writes made so far, so that the list holds only what closing writes.
        rig.store.writes.clear();
        w.close();
        std::vector<std::string> names;
        for (const auto& [n, v] : rig.store.writes) names.push_back(n);
        const std::vector<std::string> expected = {
            "ShowTimeMark", "ShowDeleted", "WriteReport", "ShowParamData", "StartUpGraph", "ShowGrid",
            "ColorScheme", "ProgramLanguage", "PointSize", "ViewType", "ChanPanVisible", "ToolBarVisible",
            "ToolBarAlign", "PrnHeight", "PrnWidth", "PrnDPI", "LastUsedDiagramConfig", "EventsView",
            "SecondAsShadow", "CheckedChan", "SaveConfig"};
        // Compares the order as well as the names, so a new option has to be added to the list at
        // the place where it is written.
        QCOMPARE(names, expected);
        QCOMPARE(rig.store.ReadText(kVeltisSettingsKey, "ViewType").value(), std::string("2"));
        QCOMPARE(rig.store.ReadText(kVeltisSettingsKey, "ToolBarAlign").value(), std::string("3"));
        const std::string protocol = ReadAll(rig.dir.File("_Protocol.txt"));
        QVERIFY(protocol.find("\tVLT launched\n") < protocol.find("\tData loaded\t"));
        // The closing line with its tab and line break is 12 characters long. The size is tested
        // first because a shorter text would make the subtraction wrap around.
        QVERIFY(protocol.size() > 12 && protocol.substr(protocol.size() - 12) == "\tVLT closed\n");
        rig.window.reset();  // closing once is enough
        QCOMPARE(rig.store.writes.size(), expected.size());
    }

    void failedOpenResetsTheCaption() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        // The extension is that of a data file, so the failure comes from the contents and not
        // from the name.
        const std::string broken = rig.dir.Write("broken.dta", "not a data file");
        QVERIFY(!w.OpenDataFile(broken));
        // The demo file was open before, yet a failed open does not keep it: the caption loses its
        // path and the hit counter drops to 0.
        QCOMPARE(w.windowTitle(), QStringLiteral("AE Veltis"));
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.Panel(1), Counter("HITS:", 0));
    }

    void framesLoseTheirPlotOnRebuild() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        rig.Paint();
        rig.DragFrame();
        QVERIFY(w.Common().frames[0] && w.Common().frames[0]->owner == rig.PointPlot());
        // Opening even the same file destroys the plots, among them the one that owns the frame.
        QVERIFY(w.OpenDataFile(rig.demo));  // the pages are rebuilt
        QVERIFY(w.Common().frames[0]);
        // The frame itself survives the rebuild, but its pointer to the old plot has to be
        // cleared, or later drawing would follow it into freed memory.
        QCOMPARE(w.Common().frames[0]->owner, nullptr);
        // Nothing is compared after this; the paint has only to get through with a frame that has
        // no owner.
        rig.Paint();
    }

    void failedSaveWritesNoProtocolLine() {
        VltRig rig;
        TVltMain& w = rig.Start({});
        // No data is loaded, so there is nothing to save: the call fails with a single message.
        QVERIFY(!w.SaveDataAs(rig.dir.File("out.dta")));
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QVERIFY(!rig.Logged("Data saved"));
        // Not even an empty file may be left behind.
        QVERIFY(!fs::exists(rig.dir.File("out.dta")));
    }

    void damagedFileWarnsAndAsksBeforeSavingOntoIt() {
        VltRig rig;
        Bytes bytes = DispFile(DemoHits());
        // The end of the sound part and the start of the damage, which is the offset that the
        // warning has to name.
        const std::size_t damagedAt = bytes.size();
        // The length field claims 65,535 bytes, but only two follow.
        bytes.le16(0xFFFF).u8(1).u8(0);  // a length beyond the end of the file
        const std::string path = rig.dir.File("damaged.dta");
        WriteFile(path, bytes.v);
        const auto before = fs::file_size(path);
        // The scripted answer to the one question to come; false stands for No.
        rig.prompt.yesNo = {false};
        TVltMain& w = rig.Start({QString::fromStdString(path)});
        // The 40 hits in front of the damage are still loaded.
        QCOMPARE(w.Document().DataSet().hitCount, 40u);
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].text, LangFormat("StrDataFileStoppedAt", std::to_string(damagedAt)));
        // Onto the loaded file: asked first; No keeps the file whole.
        QVERIFY(!w.SaveDataAs(path));
        // The first message was the warning on loading, the second is the question.
        QCOMPARE(rig.prompt.shown.size(), std::size_t(2));
        QCOMPARE(rig.prompt.shown[1].icon, PromptIcon::Question);
        QCOMPARE(fs::file_size(path), before);
        QVERIFY(!rig.Logged("Data saved"));
        // Elsewhere: no question.
        QVERIFY(w.SaveDataAs(rig.dir.File("copy.dta")));
        QCOMPARE(rig.prompt.shown.size(), std::size_t(2));
    }

    void savedFileWritesTheProtocolLine() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        const std::string out = rig.dir.File("out.dta");
        QVERIFY(w.SaveDataAs(out));
        // The protocol puts a tab between the message and the path, so the search includes both.
        QVERIFY(rig.Logged("Data saved\t" + out));
        QVERIFY(fs::file_size(out) > 0);
    }

    void errorsReachingTheTopAreShown() {
        // An object whose event handler throws, as a faulty action would.
        struct Thrower : QObject {
            bool event(QEvent*) override { throw std::runtime_error("broken action"); }
        } thrower;
        QString shown;
        ui::SetMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
            shown = r.text;
            return QMessageBox::Ok;
        });
        QEvent e(QEvent::User);
        // sendEvent() passes through the application object's notify(), where the exception has to
        // be caught; otherwise it would come out of this call and end the test.
        QCoreApplication::sendEvent(&thrower, &e);
        // The handler refers to the local `shown`, so it must not outlive this function.
        ui::SetMessageBoxHandler({});
        QCOMPARE(shown, QStringLiteral("broken action"));
    }

    // Ctrl + right button on a plot: the copy dialog names the plot; 100 mm x 50 mm at 200 DPI
    // puts an 800 x 400 image on the clipboard and the options keep the size.
    void copyDialogSizesTheClipboardImage() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        // The width and the resolution start from values other than those entered in the dialog,
        // so the last check can tell that the options were really updated.
        w.Options().prnWidth = 60;
        w.Options().prnDPI = 300;
        TLMGraph* g = rig.PointPlot();
        QString title;
        test::OnNextModal([&title](QWidget* modal) {
            auto* form = qobject_cast<ui::TTimeMarkForm*>(modal);
            // Inside a lambda a failed QVERIFY leaves only the lambda; the failure is still
            // recorded for the test.
            QVERIFY(form);
            title = form->PlotTitle();
            form->WidthEdit()->setValue(100);
            form->HeightEdit()->setValue(50);
            // Item 1 of the group stands for 200 DPI, as the options show afterwards.
            form->DpiGroup()->setItemIndex(1);
            form->accept();
        });
        QTest::mouseClick(g, Qt::RightButton, Qt::ControlModifier, QPoint(g->area.left + 5, g->area.top + 5));
        QCOMPARE(title, QString::fromStdString(g->title));
        // The size counts 25 mm to the inch: 100 * 200 / 25 = 800 and 50 * 200 / 25 = 400. With
        // 25.4 mm the width would be about 787.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(800, 400));
        QCOMPARE(std::tuple(w.Options().prnWidth, w.Options().prnHeight, w.Options().prnDPI), std::tuple(100, 50, 200));
    }

    // Ctrl+F2: the zoom dialog's range goes on the stack and on every time plot.
    void zoomByNumbers() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        TLMGraph* g = rig.PointPlot();
        // A timer of 0 ms fires as soon as an event loop runs, which here is the dialog's own, so
        // the dialog is already the active modal window.
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<ui::TZoomParamForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            form->MinimumEdit()->setText("5");
            form->MaximumEdit()->setText("20");
            form->accept();
        });
        rig.Key(Qt::Key_F2, Qt::ControlModifier);
        QVERIFY(w.Options().timeWindowOn);
        QCOMPARE(w.Options().ZoomTop(), (ZoomRange{5, 20}));
        QCOMPARE(std::pair(g->xMin, g->xMax), std::pair(5u, 20u));
    }

    // "Plot System Setup": Apply rebuilds the pages from the written temporary file; Cancel
    // leaves them; the second opening starts from the pages' current diagram file.
    void diagramManagerAppliesItsSystem() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<ui::TDiagramManagerForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            // Builds two pages, with the plot added between them so that it belongs to the first.
            form->NewSystem();
            form->AddPage();
            form->AddPlot();
            form->AddPage();
            form->Apply();
        });
        // Returns only when the dialog has closed, so the checks below see the applied system.
        w.Action("PlotSetupAction")->trigger();
        const std::string temp = rig.dir.File(kTempDiagramFile);
        QVERIFY(fs::exists(temp));
        // The pages now come from the temporary file, and the second opening of the dialog starts
        // from it.
        QCOMPARE(w.Options().diagramsFile, temp);
        const std::vector<TLMTabSheet*> pages = w.PageControl()->Pages();
        QCOMPARE(pages.size(), std::size_t(2));
        QCOMPARE(w.PageControl()->tabText(0), QStringLiteral("New Page"));
        QCOMPARE(pages[0]->Plots().size(), std::size_t(1));
        QCOMPARE(pages[0]->Plots().front()->title, std::string("AE Hits vs Time"));

        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<ui::TDiagramManagerForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            QCOMPARE(form->Root()->childCount(), 2);  // the applied system again
            // Makes a change and then cancels, so the page count of 2 below shows that nothing of
            // it reached the window.
            form->AddPage();
            form->reject();
        });
        w.Action("PlotSetupAction")->trigger();
        QCOMPARE(w.PageControl()->Pages().size(), std::size_t(2));
    }

    // Options OK with Russian: the options are written, the menus and panels speak Russian,
    // the caption keeps the file and the pages are built again.
    void optionsInRussianRetranslateTheWindow() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        const QString caption = w.windowTitle();
        // Kept only to compare addresses: the page is gone after the rebuild, so it must not be
        // dereferenced.
        const auto pagesBefore = w.PageControl()->Pages().front();
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<ui::TOptionsForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            form->findChild<ui::TRadioGroup*>("RadioGroupLanguage")->setItemIndex(1);
            form->accept();
        });
        w.Action("OptionsAction")->trigger();
        QCOMPARE(*rig.store.ReadText(kVeltisSettingsKey, "ProgramLanguage"), std::string("1"));
        // SaveConfig is the last name in the order that closeWritesOptionsAndProtocol expects, so
        // finding it last shows that the options were written through to the end.
        QCOMPARE(rig.store.writes.back().first, std::string("SaveConfig"));
        QCOMPARE(w.Action("OpenAction")->text(), QStringLiteral("Открыть файл данных.."));
        QCOMPARE(w.findChild<QMenu*>("MenuFile")->title(), QStringLiteral("&Файл"));
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(rig.Panel(1), Counter("HITS:", 40));
        QVERIFY(w.PageControl()->Pages().front() != pagesBefore);
        // The language is shared by the whole process, so English is put back for the tests that
        // follow.
        SetLanguageFile(kLangFileEnglish);
    }

    // The test setup dialog's OK takes the fields and redraws the plots.
    void testSetupOkRedraws() {
        VltRig rig;
        TVltMain& w = rig.StartWithDemo();
        // Clears the flags by hand, so that a dirty plot afterwards can only be the work of the
        // dialog's OK.
        for (TLMGraph* g : rig.AllPlots()) g->dirty = false;
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<ui::TFTestSetup*>(QApplication::activeModalWidget());
            QVERIFY(form);
            form->findChild<QLineEdit*>("EditMPT")->setText("1234");
            form->accept();
        });
        rig.Key(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(w.Document().Setup().mpt, 1234u);
        for (TLMGraph* g : rig.AllPlots()) QVERIFY(g->dirty);
    }

    void lastChangesWithoutTheDocumentSaysSo() {
        VltRig rig;
        TVltMain& w = rig.Start({});
        w.Action("LastChangesAction")->trigger();
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        // The rig copies only the language files and the test setup into the program folder, so
        // this document is not there to open.
        QCOMPARE(rig.prompt.shown.front().text, "File '" + w.ShippedFile("techinfo.rtf") + "' does not exist.");
    }

    void languageFilesNameTheWindowsComponents_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("0");
        QTest::newRow("Russian") << QStringLiteral("1");
    }
    void languageFilesNameTheWindowsComponents() {
        QFETCH(QString, language);
        VltRig rig;
        rig.Set("ProgramLanguage", language.toStdString());
        TVltMain& w = rig.Start({});
        const QStringList files = {QString::fromStdString(rig.dir.File(kLangFileEnglish)),
                                   QString::fromStdString(rig.dir.File(kLangFileRussian))};
        // Both files are checked in both runs, whichever language the window started in; an empty
        // list means that no key was reported.
        QCOMPARE(ui::UnknownSectionKeys(&w, files), QStringList());
        // The expected text is read from the active language file, so the key has to exist there:
        // the result is dereferenced without a check.
        QCOMPARE(w.Action("DeleteGroupedAction")->text(), ui::LangValueText(*LangValue("VltMain", "DeleteGroupedAction")));
        QCOMPARE(w.findChild<QMenu*>(QStringLiteral("MenuSets"))->title(), ui::LangValueText(*LangValue("VltMain", "MenuSets")));
    }

    void helpWithoutHelpFileSaysSo() {
        VltRig rig;
        TVltMain& w = rig.Start({});
        rig.Key(Qt::Key_F1);
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown.front().text, LangText("MSG_HELP_MISSING"));
        // The caption is the same as after a start without data: asking for help changes nothing
        // else in the window.
        QCOMPARE(w.windowTitle(), QStringLiteral("AE Veltis"));
    }
};

int main(int argc, char** argv) {
    // The program's own application class is used instead of a plain QApplication, because
    // errorsReachingTheTopAreShown relies on how it deals with exceptions from event handlers.
    TVltApplication app(argc, argv);
    VltMainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VltMainTest.moc"
