// The diagram manager on real widgets, off-screen: the first and later openings, building a
// system in the tree and applying it, the editing rules, the mouse on the page picture and the
// write failures.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "TestBytes.h"
#include "analysis/AAnalysisDoc.h"
#include "plots/ui/TDiagramManagerForm.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"
#include "shell/ui/LocalizeForm.h"

using namespace ae;
using namespace ae::ui;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, so the comparison with an expected text is
// byte for byte. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a form
// opened next reads it whole. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A 2 × 2 system: page "First" with one point plot in the top-left cell.
const char* const kSmallSystem = R"(<?xml version="1.0" encoding="UTF-8"?>
<AE_Lumetra_Veltis Version="4.0">
  <DiagramSystem Name="Vessel" PlotNumX="2" PlotNumY="2">
    <Page Name="First">
      <Diagram Name="Amp">
        <grType>0</grType>
        <pl>0</pl>
        <pt>0</pt>
        <pr>1</pr>
        <pb>1</pb>
        <title>Amp</title>
        <NoColor>0</NoColor>
        <xPar>1</xPar>
        <yPar>256</yPar>
        <xMin>0</xMin>
        <xMax>1000</xMax>
        <yMin>0</yMin>
        <yMax>100</yMax>
        <xLog>0</xLog>
        <yLog>0</yLog>
        <specialChannelsList></specialChannelsList>
        <XBinNum>100</XBinNum>
        <YCumType>3</YCumType>
        <YBinSumType>4</YBinSumType>
      </Diagram>
    </Page>
  </DiagramSystem>
</AE_Lumetra_Veltis>
)";

// The form with its file dialogs answered by the test.
class ScriptedForm : public TDiagramManagerForm {
public:
    using TDiagramManagerForm::TDiagramManagerForm;
    // What the two dialogs return. A test sets them before it calls OpenXml or SaveXmlAs; until
    // then both are empty.
    std::string openAnswer, saveAnswer;

protected:
    std::string AskOpenPath() override { return openAnswer; }
    std::string AskSavePath() override { return saveAnswer; }
};

// Holds what a form needs, in order of dependence: the document keeps using the prompt, so the
// prompt is declared first and destroyed last. Tests declare the form after the rig, so it goes
// before the document it works on.
struct Rig {
    test::TempDir dir;
    ScriptedPrompt prompt;
    AAnalysisDoc doc{prompt};
    // The form gets this folder in place of a real one; the default and temporary diagram files
    // are then expected inside the temp folder, which ends with the rig.
    std::string Folder() const { return dir.path().string() + "/"; }
    // The constructor already loads the start-up system, so options and files must be in place
    // before this call.
    std::unique_ptr<ScriptedForm> Open(bool first) {
        auto f = std::make_unique<ScriptedForm>(doc, first, nullptr, Folder());
        f->resize(960, 640);
        return f;
    }
    std::string Small() {
        const std::string path = dir.File("small.xml");
        WriteText(path, kSmallSystem);
        return path;
    }
    // Builds the full message from its language key and looks for an exact match. An empty value
    // means a text without a placeholder. The list is not cleared between steps, so a match may
    // come from an earlier step of the same test.
    bool Shown(const std::string& key, const std::string& value = {}) const {
        const std::string text = value.empty() ? LangText(key) : LangFormat(key, value);
        for (const auto& s : prompt.shown)
            if (s.text == text) return true;
        return false;
    }
};

// Searches the whole widget tree by object name. A missing child ends the program through qFatal,
// so callers use the result without a null check.
template <typename T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

// The cast is unchecked: pass only items of the form's own tree.
TDiagramNode* Node(QTreeWidgetItem* item) { return static_cast<TDiagramNode*>(item); }

// Delivers the event directly and returns after it is handled. `buttons` is the state after the
// event, as Qt reports it: the left button for a press or a drag, none for a release. A move has
// no causing button, so its button is NoButton.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// Qt Test runs the private slots in the order of declaration. Each test builds its own rig, so the
// language file is the one thing they share.
class TDiagramManagerFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetLanguageFile(kLangFileEnglish); }

    // One row for each way to open the form. `startUp` goes to startUpGraph: 0 built-in, 1 the
    // default file, 2 the last used file. `message` is a language key; an empty one means that
    // nothing may be shown.
    void firstOpening_data() {
        QTest::addColumn<int>("startUp");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("message");
        QTest::newRow("built-in") << 0 << true << true << QString();
        QTest::newRow("default file") << 1 << true << true << QString();
        QTest::newRow("default file missing") << 1 << true << false << "StrMainPlotSetNotExist_Stop";
        QTest::newRow("last used") << 2 << true << true << QString();
        QTest::newRow("last used missing") << 2 << true << false << "StrLastUsedPlotSetNotExist_Stop";
        QTest::newRow("later: current file") << 0 << false << true << QString();
        // Start-up mode 2 must not matter on a later opening: the path reported as missing is the
        // one in diagramsFile, not the one in lastDiagramsFile.
        QTest::newRow("later: current file missing") << 2 << false << false << "StrLastUsedPlotSetNotExist_Stop";
    }
    void firstOpening() {
        QFETCH(int, startUp);
        QFETCH(bool, first);
        QFETCH(bool, fileThere);
        QFETCH(QString, message);
        Rig rig;
        AOptions& o = rig.doc.Options();
        o.startUpGraph = startUp;
        // Only a first opening in mode 1 looks for the fixed default name; the other rows use a
        // name that has to come from the options.
        const std::string path = startUp == 1 && first ? rig.dir.File(kDefaultDiagramFile) : rig.dir.File("last.xml");
        if (fileThere) WriteText(path, kSmallSystem);
        // On a later opening the last used file is a different one that does not exist, so a form
        // that read the wrong option would show it.
        if (startUp == 2) o.lastDiagramsFile = first ? path : rig.dir.File("other.xml");
        if (!first) o.diagramsFile = path;
        auto form = rig.Open(first);
        QTreeWidget* tree = form->Tree();
        // A first opening in mode 0 ignores the file although it exists; a later opening reads the
        // current file whatever the mode. Without a file nothing loads.
        const bool loads = fileThere && startUp != 0 ? true : (!first && fileThere);
        if (loads) {
            QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Vessel"));
            QCOMPARE(form->Selected()->data.name, std::string("First"));  // the first page
            QCOMPARE(form->windowTitle(), QString::fromStdString("Diagrams setup: " + path));
            QCOMPARE(form->Columns(), 2);
            QVERIFY(Child<QPushButton>(form.get(), "ButtonSave")->isEnabled());
        } else {
            // The fallback is a lone root without pages, and there is nothing to save.
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Universal setup"));
            QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
            QVERIFY(!Child<QPushButton>(form.get(), "ButtonSave")->isEnabled());
        }
        // Loading while opening is silent as well, unlike OpenXml, which reports the file it
        // loaded.
        if (message.isEmpty()) QVERIFY(rig.prompt.shown.empty());
        else QVERIFY(rig.Shown(message.toStdString(), path));
    }

    void buildEditAndApply() {
        Rig rig;
        auto form = rig.Open(true);
        const std::string small = rig.Small();
        form->openAnswer = small;
        form->OpenXml();
        QVERIFY(rig.Shown("Str_Plot_System_Loaded_From_File", small));
        form->AddPage();
        QCOMPARE(form->Selected()->data.name, std::string("New Page"));
        auto* pageName = Child<QLineEdit>(form.get(), "EditPageName");
        QVERIFY(pageName->isEnabled());
        // Without the selection the typed keys would be added to "New Page" instead of replacing
        // it.
        pageName->selectAll();
        QTest::keyClicks(pageName, "Second");
        form->AddPlot();
        auto* title = Child<QLineEdit>(form.get(), "EditTitle");
        QCOMPARE(title->text(), QStringLiteral("AE Hits vs Time"));
        title->setText(QStringLiteral("Amplitude"));
        Child<QComboBox>(form.get(), "ComboXAxis")->setCurrentIndex(3);  // Amplitude
        // Above the signed 32-bit limit of 2147483647 but within the unsigned one. The file must
        // hold it as plain digits, with no sign or exponent.
        Child<QDoubleSpinBox>(form.get(), "SpinXMax")->setValue(4000000000.0);
        Child<QCheckBox>(form.get(), "CheckYLog")->setChecked(true);
        // Right and bottom edges are exclusive: left 0 and right 2 cover columns 0 and 1, the full
        // width of this grid.
        Child<QSpinBox>(form.get(), "SpinRX")->setValue(2);
        QCOMPARE(form->Selected()->text(0), QStringLiteral("Amplitude"));

        form->Apply();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        const std::string temp = rig.dir.File(kTempDiagramFile);
        QCOMPARE(form->AppliedPath(), temp);
        // Applying writes the temporary file, but the file remembered as last used stays the one
        // the user opened.
        QCOMPARE(rig.doc.Options().lastDiagramsFile, small);
        QVERIFY(rig.Shown("Str_Plot_System_Saved_To_File", temp));
        // Fields the test did not touch, such as grType 1 and YCumType 2, show the values a new
        // plot starts with.
        const std::string second = R"(    <Page Name="Second">
      <Diagram Name="Amplitude">
        <grType>1</grType>
        <pl>0</pl>
        <pt>0</pt>
        <pr>2</pr>
        <pb>1</pb>
        <title>Amplitude</title>
        <NoColor>0</NoColor>
        <xPar>256</xPar>
        <yPar>0</yPar>
        <xMin>0</xMin>
        <xMax>4000000000</xMax>
        <yMin>0</yMin>
        <yMax>100</yMax>
        <xLog>0</xLog>
        <yLog>1</yLog>
        <specialChannelsList></specialChannelsList>
        <XBinNum>100</XBinNum>
        <YCumType>2</YCumType>
        <YBinSumType>4</YBinSumType>
      </Diagram>
    </Page>
)";
        std::string expected = kSmallSystem;
        // The new page belongs after "First", just before the closing tag. The whole file is
        // compared, so the loaded page must also come back unchanged.
        expected.insert(expected.find("  </DiagramSystem>"), second);
        QCOMPARE(QString::fromStdString(ReadAll(temp)), QString::fromStdString(expected));
    }

    void emptyTreeApplies() {
        Rig rig;
        auto form = rig.Open(true);
        form->NewSystem();
        QCOMPARE(form->Root()->data.name, std::string("New Setup"));
        QCOMPARE(Child<QLineEdit>(form.get(), "EditConfig")->text(), QStringLiteral("New Setup"));
        // A system without pages writes no file, yet the dialog still closes as accepted, with a
        // message.
        form->Apply();
        QVERIFY(rig.Shown("Str_No_Data_To_Apply"));
        QVERIFY(!fs::exists(rig.dir.File(kTempDiagramFile)));
        QCOMPARE(form->result(), int(QDialog::Accepted));
        form->SaveXmlAs();
        QVERIFY(rig.Shown("Str_No_Data_To_Save"));
    }

    void treeCommands() {
        Rig rig;
        rig.doc.Options().startUpGraph = 2;
        rig.doc.Options().lastDiagramsFile = rig.Small();
        auto form = rig.Open(true);
        TDiagramNode* root = form->Root();
        form->Select(root);
        form->AddPlot();
        QVERIFY(rig.Shown("Str_To_Add_Plot_Select_Page"));
        form->DeleteItem();
        QVERIFY(rig.Shown("Str_Root_Cannot_Be_Deleted"));
        // The second call runs with the first new page selected and still adds a page under the
        // root: 1 + 2 = 3 children.
        form->AddPage();
        form->AddPage();
        QCOMPARE(root->childCount(), 3);
        TDiagramNode* first = Node(root->child(0));
        form->Select(first);
        form->MoveItemDown();
        QCOMPARE(root->indexOfChild(first), 1);
        form->MoveItemUp();
        form->MoveItemUp();  // already the first
        QCOMPARE(root->indexOfChild(first), 0);
        // The answers are used in turn: the first deletion is refused and leaves 3 pages, the
        // second is confirmed and leaves 2.
        rig.prompt.yesNo = {false, true};
        form->DeleteItem();
        QCOMPARE(root->childCount(), 3);
        form->DeleteItem();
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("New Page"));
    }

    void editingRules() {
        Rig rig;
        auto form = rig.Open(true);
        form->AddPage();
        form->AddPlot();
        TDiagramNode* a = form->Selected();
        // The largest unsigned 32-bit value, 2^32 - 1. A double holds it exactly, so it must
        // survive the way into the parameters and back into the control.
        Child<QDoubleSpinBox>(form.get(), "SpinYMax")->setValue(4294967295.0);
        auto* type = Child<QComboBox>(form.get(), "ComboPlotType");
        type->setCurrentIndex(0);  // Point Plot: no bins
        QVERIFY(!Child<QSpinBox>(form.get(), "SpinBins")->isEnabled());
        QVERIFY(!Child<QComboBox>(form.get(), "ComboCumulation")->isEnabled());
        QCOMPARE(a->data.params->yMax, 4294967295u);
        QCOMPARE(a->data.params->plotType, 0);

        form->Select(Node(a->parent()));
        QVERIFY(!Child<QWidget>(form.get(), "GroupPlot")->isEnabled());
        form->AddPlot();
        TDiagramNode* b = form->Selected();
        // The new plot's type has bins, so the controls that the point plot disabled must be
        // enabled again.
        QVERIFY(Child<QSpinBox>(form.get(), "SpinBins")->isEnabled());
        // Selecting a plot fills the controls without writing the last plot's values into it.
        QCOMPARE(*b->data.params, TDiagramParams{});
        form->Select(a);
        // Now the controls change from b's values to a's; the change signals this causes must not
        // write into b.
        QCOMPARE(*b->data.params, TDiagramParams{});
        QCOMPARE(Child<QDoubleSpinBox>(form.get(), "SpinYMax")->value(), 4294967295.0);
        QCOMPARE(a->data.params->plotType, 0);
        form->Select(form->Root());
        QVERIFY(!Child<QLineEdit>(form.get(), "EditPageName")->isEnabled());
    }

    void dragOnThePagePicture() {
        Rig rig;
        rig.doc.Options().startUpGraph = 2;
        rig.doc.Options().lastDiagramsFile = rig.Small();
        auto form = rig.Open(true);
        form->Select(Node(form->Root()->child(0)->child(0)));
        auto* picture = Child<QWidget>(form.get(), "PagePicture");
        picture->resize(400, 220);  // cells of 200 × 110
        const auto cells = [&] { return form->Selected()->data.params->cells; };
        // Move from the middle of the top-left cell by one cell right and down, then past the grid.
        Mouse(picture, QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton);
        // The pointer moves 210 pixels right and 110 down, one cell each way, so {0, 0, 1, 1}
        // becomes {1, 1, 2, 2} (left, top, right, bottom).
        Mouse(picture, QEvent::MouseMove, {310, 160}, Qt::LeftButton);
        QCOMPARE(cells(), (TCellRect{1, 1, 2, 2}));
        QCOMPARE(Child<QSpinBox>(form.get(), "SpinLX")->value(), 1);
        // The plot already touches the right and bottom of the grid, so it keeps both place and
        // size.
        Mouse(picture, QEvent::MouseMove, {399, 219}, Qt::LeftButton);
        QCOMPARE(cells(), (TCellRect{1, 1, 2, 2}));
        Mouse(picture, QEvent::MouseButtonRelease, {399, 219}, Qt::NoButton);
        // The left edge, dragged right, keeps one cell; dragged left, stops at the grid.
        Mouse(picture, QEvent::MouseButtonPress, {203, 150}, Qt::LeftButton);
        // The plot now spans x 200..400, so the press at 203 took hold of its left edge. With the
        // right edge at 2, the left one can go no further than 1.
        Mouse(picture, QEvent::MouseMove, {390, 150}, Qt::LeftButton);
        QCOMPARE(cells(), (TCellRect{1, 1, 2, 2}));
        Mouse(picture, QEvent::MouseMove, {-50, 150}, Qt::LeftButton);
        QCOMPARE(cells(), (TCellRect{0, 1, 2, 2}));
        Mouse(picture, QEvent::MouseButtonRelease, {-50, 150}, Qt::NoButton);
        // Moves after the release change nothing.
        Mouse(picture, QEvent::MouseMove, {300, 107}, Qt::NoButton);
        QCOMPARE(cells(), (TCellRect{0, 1, 2, 2}));
        // The plot's top edge lies at y = 110; the pointer at 107 is close enough to offer
        // vertical resizing.
        QCOMPARE(picture->cursor().shape(), Qt::SizeVerCursor);  // on the top edge
    }

    // Other plots grey; the selected one red while it overlaps another plot, green once it does not.
    void pictureShowsConflicts() {
        Rig rig;
        rig.doc.Options().startUpGraph = 2;
        rig.doc.Options().lastDiagramsFile = rig.Small();
        auto form = rig.Open(true);
        form->AddPlot();  // on the first page, over "Amp"
        auto* picture = Child<QWidget>(form.get(), "PagePicture");
        picture->resize(400, 220);
        // Renders the widget without a screen and drops the alpha byte. With cells of 200 × 110,
        // (150, 80) is in the top-left cell, (350, 80) in the top-right and (150, 180) in the
        // bottom-left.
        const auto at = [&](int x, int y) { return picture->grab().toImage().pixelColor(x, y).rgb() & 0xFFFFFFu; };
        QCOMPARE(at(150, 80), 0xF5B8B8u);
        // Right edge first, so that left stays below right at each step: 0..2, then 1..2. The plot
        // ends in the top-right cell, clear of "Amp".
        Child<QSpinBox>(form.get(), "SpinRX")->setValue(2);
        Child<QSpinBox>(form.get(), "SpinLX")->setValue(1);
        QCOMPARE(at(350, 80), 0xB8F5B8u);
        QCOMPARE(at(150, 80), 0xE0E0E0u);
        QCOMPARE(at(150, 180), 0xFFFFFFu);
        // Rows 0..3 in a grid of two: red also marks a plot that leaves the grid, here without any
        // overlap.
        Child<QSpinBox>(form.get(), "SpinRY")->setValue(3);  // past the grid
        QCOMPARE(at(350, 80), 0xF5B8B8u);
    }

    void writeFailuresKeepTheDialog() {
        Rig rig;
        rig.doc.Options().startUpGraph = 2;
        rig.doc.Options().lastDiagramsFile = rig.Small();
        auto form = rig.Open(true);
        // The folder "missing" is never created, so opening the file for writing fails.
        const std::string bad = rig.dir.File("missing/out.xml");
        form->saveAnswer = bad;
        form->SaveXmlAs();
        QVERIFY(rig.Shown("Str_Plot_System_Not_Saved", bad));
        QVERIFY(!rig.Shown("Str_Plot_System_Saved_To_File", bad));
        // The temporary file cannot be written: no OK, nothing for the pages to rebuild from.
        fs::create_directory(rig.dir.File(kTempDiagramFile));
        // Shown first, because a dialog that was never shown would be invisible anyway and the
        // check after Apply would prove nothing.
        form->show();
        form->Apply();
        QVERIFY(rig.Shown("Str_Plot_System_Not_Saved", rig.dir.File(kTempDiagramFile)));
        QVERIFY(form->isVisible());
        QVERIFY(form->AppliedPath().empty());
    }

    void everyTextIsInBothLanguageFiles() {
        Rig rig;
        for (const char* file : {kLangFileEnglish, kLangFileRussian}) {
            // Set before the form is built, so that each pass checks a form made under its own
            // language file.
            SetLanguageFile(file);
            auto form = rig.Open(true);
            QVERIFY2(UnknownSectionKeys(form.get()).isEmpty(), qPrintable(UnknownSectionKeys(form.get()).join(", ")));
            QStringList names;
            // Only named widgets that carry text need an entry. Names starting with "qt_" belong
            // to parts that Qt creates inside its own widgets.
            for (QObject* o : form->findChildren<QObject*>())
                if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")) &&
                    (qobject_cast<QLabel*>(o) || qobject_cast<QAbstractButton*>(o) || qobject_cast<QGroupBox*>(o) ||
                     qobject_cast<QAction*>(o)))
                    names << o->objectName();
            // The entries of a combo box are kept under its name with a suffix, for example
            // "ComboPlotType.Items".
            for (QComboBox* c : form->findChildren<QComboBox*>()) names << c->objectName() + ".Items";
            for (const QString& n : names)
                QVERIFY2(LangValue("DiagramManagerForm", n.toStdString()).has_value(), qPrintable(file + (": " + n)));
        }
        // The setting outlives the test and initTestCase runs only once, so English is put back
        // here.
        SetLanguageFile(kLangFileEnglish);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TDiagramManagerFormTest)
#include "TDiagramManagerFormTest.moc"
