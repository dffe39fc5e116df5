// The data view and the data file information window against lumetra list and info.
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <filesystem>

#include "CliSelection.h"
#include "DispFixture.h"
#include "LumetraRun.h"
#include "analysis/AAnalysisDoc.h"
#include "evaluation/ui/TFDataView.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

using namespace ae;
using namespace ae::test;

namespace {

// Checks that the data view shows the same lines as the list command, and the information window
// the same description as the info command. ViewRig writes the hits to a temporary file, opens it
// in a document and applies a selection; the windows are then built on that document while the
// command reads the same file and setup. Messages go to a scripted prompt that records them, so
// the tests can count them. The remaining tests cover line colours, the line limit, deleted hits,
// an empty selection, unsorted hits and a file that has disappeared.
constexpr std::uint64_t kSec = 4'000'000;
// Under these event settings a hit 200 µs after a first hit joins its event, and one a second
// later opens a new event. The counts of 12 in the colour test depend on that.
const char* const kSetup = "[VLTWIN]\nVltWin=1\n[Event]\nMPT=1000\nLockout=2000\n";

// Member order matters: doc is built on prompt, and file and setup take their paths from dir.
// Destruction runs in reverse, so the directory outlives the document.
struct ViewRig {
    TempDir dir;
    ScriptedPrompt prompt;
    AAnalysisDoc doc{prompt};
    std::string file = dir.File("hits.dta");
    std::string setup = dir.Write("setup.ini", kSetup);

    ViewRig(const std::vector<DispHit>& hits, const cli::SelectionArgs& args) {
        WriteFile(file, DispFile(hits).v);
        QVERIFY(doc.Open(file));
        doc.Setup() = cli::LoadSetupForCommand(setup);
        cli::ApplySelectionArgs(doc, args);
    }
    // Repeats the rig's selection as command options, so that window and command work from the
    // same input. The channels field is not passed on, so the two agree only for selections that
    // leave channels alone.
    std::vector<std::string> ListCommand(const cli::SelectionArgs& args) const {
        std::vector<std::string> cmd{"list", file, "--setup", setup};
        for (const auto& f : args.frames) cmd.insert(cmd.end(), {"--frame", f});
        if (args.events) cmd.push_back("--events");
        if (args.shadows) cmd.push_back("--shadows");
        return cmd;
    }
};

// Events of a first hit and a second hit 200 µs later on another channel, one per second,
// and a deleted-to-be hit at 30 s.
std::vector<DispHit> EventHits() {
    std::vector<DispHit> hits;
    // Event i takes indexes 2(i - 1) and 2(i - 1) + 1, which gives 24 hits in time order. First
    // hits have amplitudes 61 to 72 and second hits 51 to 62.
    for (unsigned i = 1; i <= 12; ++i) {
        hits.push_back({.ticks = i * kSec, .channel = 1, .amplitude = 60 + i});
        hits.push_back({.ticks = i * kSec + Us(200), .channel = 2, .amplitude = 50 + i});
    }
    return hits;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // Without a final newline, end is npos and the oversized count is clipped to the rest of
        // the text. A final newline adds no empty line: "a\nb\n" gives two entries.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

class DataViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetLanguageFile(kLangFileEnglish); }

    // Qt Test pairs this function with the test of the same name by the _data suffix and runs that
    // test once per row.
    void linesEqualTheCommandLineListing_data() {
        QTest::addColumn<bool>("events");
        QTest::addColumn<bool>("shadows");
        QTest::newRow("hits") << false << false;
        QTest::newRow("events") << true << false;
        QTest::newRow("events with shadows") << true << true;
    }
    void linesEqualTheCommandLineListing() {
        QFETCH(bool, events);
        QFETCH(bool, shadows);
        const cli::SelectionArgs args{{"Time:2:9,Amplitude:0:255", "Time:0:4,Amplitude:0:255"}, "", events, shadows};
        ViewRig rig(EventHits(), args);
        ui::TFDataView w(rig.doc, rig.prompt);
        QCOMPARE(w.EventBox()->isChecked(), events);
        const CliRun r = Lumetra(rig.ListCommand(args));
        QCOMPARE(r.status, 0);
        const auto expected = Lines(r.out);
        // More than a header and one line are required, so the loop below cannot pass on an empty
        // listing.
        QVERIFY(expected.size() > 2);
        QCOMPARE(w.Header()->text().toStdString(), expected[0]);
        QTextBlock block = w.List()->document()->firstBlock();
        for (std::size_t i = 1; i < expected.size(); ++i, block = block.next()) {
            QVERIFY(block.isValid());
            QCOMPARE(block.text().toStdString(), expected[i]);
            const QColor colour = block.begin().fragment().charFormat().foreground().color();
            if (!events) QCOMPARE(colour, QColor(Qt::black));
        }
        // The loop stops at the command's last line; a block still valid here would be an extra
        // line in the window.
        QVERIFY(!block.isValid());
        QVERIFY(rig.prompt.shown.empty());
    }

    // In event mode the first hits are red and, with shadows, the second hits blue.
    void coloursOfEventLines() {
        const cli::SelectionArgs args{{"Time:0:100,Amplitude:0:255"}, "", true, true};
        ViewRig rig(EventHits(), args);
        ui::TFDataView w(rig.doc, rig.prompt);
        int red = 0, blue = 0;
        for (QTextBlock b = w.List()->document()->firstBlock(); b.isValid(); b = b.next()) {
            const QColor c = b.begin().fragment().charFormat().foreground().color();
            red += c == Qt::red;
            blue += c == Qt::blue;
        }
        QCOMPARE(red, 12);
        QCOMPARE(blue, 12);
        // Shadows off again: the box refills the list with first hits only.
        rig.doc.Options().shadowHits = false;
        w.ShadowBox()->click();  // on
        w.ShadowBox()->click();  // off: refilled
        // One line is left per event; with the second hits it would be 24.
        QCOMPARE(w.List()->document()->blockCount(), 12);
    }

    void atMostTenThousandLinesAndDeletedNeverListed() {
        std::vector<DispHit> hits;
        // The hits are 100 µs apart and the last one lies at 10001 x 400 = 4,000,400 ticks, just
        // over 1 s. All are inside the frame, so only the line limit can drop one.
        for (unsigned i = 0; i < 10001; ++i) hits.push_back({.ticks = (i + 1) * 400u, .channel = 1});
        ViewRig rig(hits, {{"Time:0:100,Amplitude:0:255"}, "", false, false});
        ui::TFDataView w(rig.doc, rig.prompt);
        QCOMPARE(w.List()->document()->blockCount(), 10000);

        rig.doc.AddToGroupedOr();
        rig.doc.DeleteGrouped();
        rig.doc.Options().showDeleted = true;
        // The selection is applied again so that the frame is worked out with the hits deleted and
        // showDeleted on; the list must stay empty even then.
        cli::ApplySelectionArgs(rig.doc, {{"Time:0:100,Amplitude:0:255"}, "", false, false});
        w.Fill();
        QVERIFY(w.List()->toPlainText().isEmpty());
    }

    void noFramesListsOnlyTheHeader() {
        ViewRig rig(EventHits(), {});
        ui::TFDataView w(rig.doc, rig.prompt);
        QVERIFY(!w.Header()->text().isEmpty());
        QVERIFY(w.List()->toPlainText().isEmpty());
    }

    void unsortedHitsInEventModeKeepTheLinesBefore() {
        std::vector<DispHit> hits = EventHits();
        // Index 10 is the first hit of the sixth event, so ten hits in proper order come before
        // the break. Those are the lines that must survive.
        hits[10].ticks = 1;  // backwards in time
        ViewRig rig(hits, {{"Time:0:100,Amplitude:0:255"}, "", false, false});
        ui::TFDataView w(rig.doc, rig.prompt);
        QVERIFY(rig.prompt.shown.empty());
        // Hit mode accepted the same file without a message; time order matters only once event
        // mode is switched on.
        w.EventBox()->click();
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].caption, LangText("StrError"));
        QCOMPARE(rig.prompt.shown[0].text, LangText("StrFileNoSorted"));
        QVERIFY(!w.List()->toPlainText().isEmpty());
    }

    void informationEqualsTheCommandLineHeader() {
        ViewRig rig(EventHits(), {});
        ui::TFDataInfo w(rig.doc, rig.prompt);
        const CliRun r = Lumetra({"info", rig.file});
        // The info output goes on with record counts that the window does not show, so the
        // comparison stops before them.
        const std::string description = r.out.substr(0, r.out.find("Records: "));
        const std::string shown = w.View()->toPlainText().toStdString();
        QCOMPARE(shown + (shown.back() == '\n' ? "" : "\n"), "File name: " + rig.file + "\n\n" + description);

        std::filesystem::remove(rig.file);  // the file gone
        ui::TFDataInfo gone(rig.doc, rig.prompt);
        QVERIFY(gone.View()->toPlainText().isEmpty());
        // One message in total also proves that the first window, built while the file existed,
        // reported nothing.
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].caption, LangText("StrWarning"));
        QCOMPARE(rig.prompt.shown[0].icon, PromptIcon::Warning);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below, after the
// class.
QTEST_MAIN(DataViewTest)
#include "DataViewCliTest.moc"
