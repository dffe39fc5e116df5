/*
 * Checks that a window's texts are replaced from the section of the language file that belongs to
 * it. A test writes a language file into a temporary folder and makes it the current one, builds a
 * window with known built-in texts, translates it and compares its widgets. Keys are object names,
 * some with a suffix for a hint, a list, a grid cell or a status panel. The reverse check is
 * tested too: it lists keys of a section that fit nothing in the window. The current language file
 * is shared by the whole process, so each test sets its own and the path is cleared after the last
 * one.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "shell/LangText.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TStatusBar.h"
#include "shell/ui/TStringGrid.h"

namespace ae::ui {

// A window with one component of every kind the translation knows.
class TFLocTest : public QMainWindow {
    Q_OBJECT
public:
    // The object name can be chosen while the class name stays the same, which lets tests tell the
    // two ways of finding a section apart. The built-in texts differ from those in the file, so an
    // untouched widget is easy to recognise.
    explicit TFLocTest(const QString& name = QStringLiteral("FLocTest")) {
        setObjectName(name);
        setWindowTitle(QStringLiteral("built-in"));
        auto* fileMenu = menuBar()->addMenu(QStringLiteral("File"));
        fileMenu->setObjectName(QStringLiteral("mnuFile"));
        open = fileMenu->addAction(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("actOpen"));
        auto* recent = fileMenu->addMenu(QStringLiteral("Recent"));
        recent->setObjectName(QStringLiteral("mnuRecent"));
        recent1 = recent->addAction(QStringLiteral("one"));
        recent1->setObjectName(QStringLiteral("actRecent1"));
        // This menu is not in the menu bar and belongs to the window only as a child, so a walk
        // through the menu bar alone would miss it.
        popup = new QMenu(this);
        popup->setObjectName(QStringLiteral("PopupMenu1"));
        popClear = popup->addAction(QStringLiteral("Clear"));
        popClear->setObjectName(QStringLiteral("popClear"));

        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        grid = new TStringGrid(3, 3, 1, central);
        grid->setObjectName(QStringLiteral("GridA"));
        edit = new QLineEdit(QStringLiteral("edit"), central);
        edit->setObjectName(QStringLiteral("EditName"));
        // Four built-in items, so a shorter list from the file can make the selected index
        // invalid.
        radio = new TRadioGroup(QStringLiteral("group"), {"a", "b", "c", "d"}, central);
        radio->setObjectName(QStringLiteral("RadioGroupType"));
        label = new QLabel(QStringLiteral("label"), central);
        label->setObjectName(QStringLiteral("Label1"));
        button = new QPushButton(QStringLiteral("button"), central);
        button->setObjectName(QStringLiteral("ButtonStart"));
        check = new QCheckBox(QStringLiteral("check"), central);
        check->setObjectName(QStringLiteral("CheckBox1"));
        tabs = new QTabWidget(central);
        auto* page = new QWidget;
        // The page carries the name, not the tab widget: the caption of a tab is looked up by the
        // object name of its page.
        page->setObjectName(QStringLiteral("TabView"));
        tabs->addTab(page, QStringLiteral("page"));
        simple = new TStatusBar(central, 0);
        simple->setObjectName(QStringLiteral("StatusBar2"));
        // This bar has no panels and shows one simple text, which has its own key suffix.
        simple->setSimplePanel(true);
        // The list type is spelt out because the pointers have different classes and no common
        // type could be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{grid, edit, radio, label, button, check, tabs, simple})
            layout->addWidget(w);
        setCentralWidget(central);
        status = new TStatusBar(this, 2);
        status->setObjectName(QStringLiteral("StatusBar1"));
        setStatusBar(status);
    }
    // These pointers only give the tests quick access. The widgets belong to the window through
    // their Qt parents and go away with it.
    QAction *open, *recent1, *popClear;
    QMenu* popup;
    TStringGrid* grid;
    QLineEdit* edit;
    TRadioGroup* radio;
    QLabel* label;
    QPushButton* button;
    QCheckBox* check;
    QTabWidget* tabs;
    TStatusBar *status, *simple;
};

class LocalizeFormTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Overwrites one and the same file. It is closed first, so the content is on disk, and setting
    // the path again makes the new content count even though the name has not changed.
    void useLanguage(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("lang.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        SetLanguageFilePath(path.toStdString());
    }

    // A section that covers each kind of component, under a name the caller chooses. Cell keys
    // give the column first: Cells_1_2 is column 1, row 2. Cells_5_0 lies outside the 3 x 3 grid
    // and Panel_2 outside the two-panel bar. The section is left open at the end, so a caller can
    // append more keys to it or start another section.
    static QByteArray fullSection(const char* section) {
        return QByteArray("[Messages]\nStrWarning=Warning\n[") + section + "]\n"
               "Caption=Translated window\n"
               "mnuFile=&Data\nactOpen=&Open data file..\nmnuRecent=Recent files\nactRecent1=First\n"
               "popClear=C&lear all\n"
               "GridA.Cells_0_0=Param\nGridA.Cells_2_0=Max\nGridA.Cells_1_2=row two\n"
               "GridA.Cells_5_0=outside\n"
               "EditName=New filter\n"
               "RadioGroupType=\\sFiltration-Type\\s\\s\nRadioGroupType.Items=Included|Excluded\\sall\n"
               "Label1=two\\nlines\nLabel1.Hint=a\\thint\n"
               "ButtonStart=&Start\nButtonStart.Hint=Run the filter\n"
               "CheckBox1=Show grids\n"
               "TabView=\\s\\s\\s\\sView\\s\\s\\s\\s\n"
               "StatusBar1.Panel_0=Hits\nStatusBar1.Panel_1=Events\nStatusBar1.Panel_2=none\n"
               "StatusBar2.SimpleText=Ready\n";
    }

private slots:
    // Qt Test calls init before each test and cleanupTestCase once after the last.
    void init() { QVERIFY(dir.isValid()); }
    void cleanupTestCase() { SetLanguageFilePath({}); }

    void translatesEveryKindOfComponent() {
        useLanguage(fullSection("FLocTest"));
        TFLocTest w;
        // The choice is made before the spy is attached, so the spy counts only what the
        // translation itself causes.
        w.radio->setItemIndex(1);
        QSignalSpy clicks(w.radio, &TRadioGroup::itemClicked);
        LocalizeForm(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Translated window"));
        QCOMPARE(w.menuBar()->actions().at(0)->text(), QStringLiteral("&Data"));
        QCOMPARE(w.open->text(), QStringLiteral("&Open data file.."));
        QCOMPARE(w.findChild<QMenu*>(QStringLiteral("mnuRecent"))->title(), QStringLiteral("Recent files"));
        QCOMPARE(w.recent1->text(), QStringLiteral("First"));
        QCOMPARE(w.popClear->text(), QStringLiteral("C&lear all"));
        QCOMPARE(w.grid->cell(0, 0), QStringLiteral("Param"));
        // This cell has no key in the file and keeps its empty content.
        QCOMPARE(w.grid->cell(1, 0), QString());
        QCOMPARE(w.grid->cell(2, 0), QStringLiteral("Max"));
        QCOMPARE(w.grid->cell(1, 2), QStringLiteral("row two"));
        QCOMPARE(w.edit->text(), QStringLiteral("New filter"));
        QCOMPARE(w.radio->title(), QStringLiteral(" Filtration-Type  "));
        // The bar character separates the items, and \s inside an item becomes a blank. The list
        // shrinks from four items to two, and index 1 still exists, so it stays selected without a
        // click being reported.
        QCOMPARE(w.radio->items(), (QStringList{"Included", "Excluded all"}));
        QCOMPARE(w.radio->itemIndex(), 1);
        QCOMPARE(clicks.count(), 0);
        // Widgets get a plain \n as the line break, while LangText gives CR LF for the same
        // escape.
        QCOMPARE(w.label->text(), QStringLiteral("two\nlines"));
        QCOMPARE(w.label->toolTip(), QStringLiteral("a\thint"));
        QCOMPARE(w.button->text(), QStringLiteral("&Start"));
        QCOMPARE(w.button->toolTip(), QStringLiteral("Run the filter"));
        QCOMPARE(w.check->text(), QStringLiteral("Show grids"));
        // Each \s is one blank, so the four on either side survive where plain blanks at the ends
        // of a value would be lost.
        QCOMPARE(w.tabs->tabText(0), QStringLiteral("    View    "));
        QCOMPARE(w.status->panelText(0), QStringLiteral("Hits"));
        QCOMPARE(w.status->panelText(1), QStringLiteral("Events"));
        QCOMPARE(w.simple->simpleText(), QStringLiteral("Ready"));
    }

    // No section bears the object name here, so the one named after the window's class is used.
    void fallsBackToClassName() {
        useLanguage(fullSection("TFLocTest"));
        TFLocTest w(QStringLiteral("NoSectionForThisName"));
        LocalizeForm(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Translated window"));
        QCOMPARE(w.button->text(), QStringLiteral("&Start"));
    }

    // The two sections are not merged. Once the object name has a section, a key missing there
    // leaves the built-in text, even if the class section has it.
    void objectNameSectionWinsOverClassName() {
        useLanguage(fullSection("TFLocTest") + "[FLocTest]\nCaption=By name\n");
        TFLocTest w;
        LocalizeForm(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("By name"));
        QCOMPARE(w.button->text(), QStringLiteral("button"));  // the class section is not read
    }

    // Three ways to have nothing to apply: no file, no section for the window, and a section
    // without a fitting key. In each case the built-in texts must stay.
    void leavesWindowAloneWithoutFileOrSection_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no language file") << QByteArray() << false;
        QTest::newRow("no section") << QByteArray("[Messages]\nA=b\n[Other]\nCaption=x\n") << true;
        QTest::newRow("absent keys") << QByteArray("[FLocTest]\nUnrelated=1\n") << true;
    }
    void leavesWindowAloneWithoutFileOrSection() {
        QFETCH(QByteArray, content);
        QFETCH(bool, fileExists);
        if (fileExists) {
            useLanguage(content);
        } else {
            SetLanguageFilePath(dir.filePath(QStringLiteral("absent.ini")).toStdString());
        }
        TFLocTest w;
        LocalizeForm(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("built-in"));
        QCOMPARE(w.button->text(), QStringLiteral("button"));
        // The list keeps its four built-in items; it is not emptied for want of a key.
        QCOMPARE(w.radio->items().size(), 4);
        QCOMPARE(w.grid->cell(0, 0), QString());
    }

    // After the list is replaced, an index that still fits is kept and any other becomes 0. Index
    // 3 of two items gives 0, and so does -1, so a group with nothing selected ends up with its
    // first item selected. An empty item list changes nothing: four items and index 3 remain.
    void radioGroupIndexRule_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("after");
        QTest::newRow("index 3 beyond two items") << 3 << QByteArray("One|Two") << 2 << 0;
        QTest::newRow("index 1 still valid") << 1 << QByteArray("One|Two") << 2 << 1;
        QTest::newRow("nothing selected") << -1 << QByteArray("One|Two|Three") << 3 << 0;
        QTest::newRow("empty items keep the list") << 3 << QByteArray("") << 4 << 3;
        QTest::newRow("single item") << 2 << QByteArray("Only") << 1 << 0;
    }
    void radioGroupIndexRule() {
        QFETCH(int, before);
        QFETCH(QByteArray, items);
        QFETCH(int, count);
        QFETCH(int, after);
        // The caption key is written along with the items because the items are read only when the
        // group has a key of its own.
        useLanguage("[FLocTest]\nRadioGroupType=Caption\nRadioGroupType.Items=" + items + "\n");
        TFLocTest w;
        w.radio->setItemIndex(before);
        QSignalSpy clicks(w.radio, &TRadioGroup::itemClicked);
        LocalizeForm(&w);
        QCOMPARE(w.radio->count(), count);
        QCOMPARE(w.radio->itemIndex(), after);
        // Moving the selection to 0 must not look like a click, or a language change would run the
        // program's reaction to the user's choice.
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(w.radio->title(), QStringLiteral("Caption"));
    }

    // Unlike a radio group, a combo box has its items renamed in place and never shortened. Two
    // texts for three items leave the third as c, and index 2 stays valid.
    void listItemsKeepTheChoice() {
        useLanguage("[FLocList]\nComboKind.Items=One|Two\\s2\n");
        QWidget w;
        w.setObjectName(QStringLiteral("FLocList"));
        auto* combo = new QComboBox(&w);
        combo->setObjectName(QStringLiteral("ComboKind"));
        combo->addItems({"a", "b", "c"});
        combo->setCurrentIndex(2);
        // Attached after the index is set. Clearing and refilling the list would move the current
        // index and show up here.
        QSignalSpy changes(combo, &QComboBox::currentIndexChanged);
        LocalizeForm(&w);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("One"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Two 2"));
        QCOMPARE(combo->itemText(2), QStringLiteral("c"));  // more items than the file gives
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(changes.count(), 0);
        // The .Items suffix must count as known for a combo box as well.
        QVERIFY(UnknownSectionKeys(&w, {dir.filePath(QStringLiteral("lang.ini"))}).isEmpty());
    }

    // The section has .Items but no plain RadioGroupType key, so the list stays at its four
    // built-in items.
    void itemsNeedTheGroupsOwnKey() {
        useLanguage("[FLocTest]\nRadioGroupType.Items=One|Two\n");
        TFLocTest w;
        LocalizeForm(&w);
        QCOMPARE(w.radio->count(), 4);
    }

    // The programs apply different parts of a section: the converter leaves grid cells alone, and
    // the filter leaves hints and status panels alone. The scope travels through the table as an
    // int and is cast back in the test.
    void programVariants_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("hints");
        QTest::addColumn<bool>("cells");
        QTest::addColumn<bool>("panels");
        QTest::newRow("analysis") << int(LocalizeScope::Analysis) << true << true << true;
        QTest::newRow("converter") << int(LocalizeScope::Converter) << true << false << true;
        QTest::newRow("filter") << int(LocalizeScope::Filter) << false << true << false;
    }
    void programVariants() {
        QFETCH(int, scope);
        QFETCH(bool, hints);
        QFETCH(bool, cells);
        QFETCH(bool, panels);
        useLanguage(fullSection("FLocTest"));
        TFLocTest w;
        LocalizeForm(&w, static_cast<LocalizeScope>(scope));
        QCOMPARE(w.windowTitle(), QStringLiteral("Translated window"));
        QCOMPARE(w.open->text(), QStringLiteral("&Open data file.."));
        QCOMPARE(w.edit->text(), QStringLiteral("New filter"));
        // Window title, menus, edit text and radio items are applied in all three scopes.
        QCOMPARE(w.radio->items().size(), 2);
        // Comparing the match with the flag checks both directions: the text must be there when
        // the flag is true and must be absent when it is false.
        QCOMPARE(w.button->toolTip() == QStringLiteral("Run the filter"), hints);
        QCOMPARE(w.grid->cell(0, 0) == QStringLiteral("Param"), cells);
        QCOMPARE(w.status->panelText(0) == QStringLiteral("Hits"), panels);
    }

    // Neither window is shown or passed in, so the call has to find them itself. The second round
    // shows that texts already translated once can be replaced again, since widgets are found by
    // object name and not by their current text.
    void languageChangeTranslatesEveryOpenWindow() {
        useLanguage("[FLocTest]\nCaption=English\n[Second]\nCaption=Second English\n");
        TFLocTest first;
        TFLocTest second(QStringLiteral("Second"));
        LocalizeAllWindows(LocalizeScope::Filter);
        QCOMPARE(first.windowTitle(), QStringLiteral("English"));
        useLanguage("[FLocTest]\nCaption=Русский\n[Second]\nCaption=Второе\n");
        LocalizeAllWindows(LocalizeScope::Filter);
        QCOMPARE(first.windowTitle(), QStringLiteral("Русский"));
        QCOMPARE(second.windowTitle(), QStringLiteral("Второе"));
    }

    void unknownSectionKeysNamesStrayKeys() {
        // Both files hold the full section with its two keys that fit nothing. The bad one adds
        // four more lines, three of them strays. The lower-case grid key is accepted, because
        // names are matched without regard to case and cell 1, 1 exists.
        const QString good = dir.filePath(QStringLiteral("good.ini"));
        const QString bad = dir.filePath(QStringLiteral("bad.ini"));
        for (const auto& [path, content] :
             {std::pair{good, fullSection("FLocTest")},
              std::pair{bad, fullSection("FLocTest") + "Ghost=1\nButtonStrat.Hint=typo\nStatusBar1.Panel_7=x\n"
                                                       "grida.cells_1_1=case does not matter\n"}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        TFLocTest w;
        // Results follow the order of the files given, then the order of keys within each file,
        // and begin with the file name. That makes 2 strays from the good file and 5 from the bad
        // one.
        const QStringList strays = UnknownSectionKeys(&w, {good, bad});
        // GridA.Cells_5_0 and StatusBar1.Panel_2 lie outside the grid and the bar in both files.
        QCOMPARE(strays, (QStringList{"good.ini: GridA.Cells_5_0", "good.ini: StatusBar1.Panel_2",
                                      "bad.ini: GridA.Cells_5_0", "bad.ini: StatusBar1.Panel_2", "bad.ini: Ghost",
                                      "bad.ini: ButtonStrat.Hint", "bad.ini: StatusBar1.Panel_7"}));
        // A file that cannot be read gives an entry of its own. An empty result would look the
        // same as a file with no stray keys.
        QVERIFY(UnknownSectionKeys(&w, {dir.filePath(QStringLiteral("missing.ini"))}).first().endsWith("cannot be read"));
    }

    // The Qt variants take and return QString, so a path with Cyrillic letters must come through
    // whole. They also give \n where LangText gives CR LF, and show an absent key in square
    // brackets.
    void langTextQFormatsAndKeepsLineBreaks() {
        useLanguage("[Messages]\nMSG_File_not_found=File \"%s\"\\nnot found.\n");
        QCOMPARE(LangFormatQ("MSG_File_not_found", QStringLiteral("/tmp/фильтр.xml")),
                 QStringLiteral("File \"/tmp/фильтр.xml\"\nnot found."));
        QCOMPARE(LangTextQ("Absent"), QStringLiteral("[Absent]"));
    }
};

}  // namespace ae::ui

// Widgets need a running QApplication, which this macro creates before it runs the tests. The
// include after it brings in the moc code for both Q_OBJECT classes defined above.
QTEST_MAIN(ae::ui::LocalizeFormTest)
#include "LocalizeFormTest.moc"
