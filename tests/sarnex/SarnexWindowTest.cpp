// The Sarnex main window and the report viewer, off-screen.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "FilterTestSupport.h"
#include "NextModal.h"
#include "TMainForm.h"
#include "filter/ui/TFProtocolView.h"
#include "shell/LangText.h"
#include "shell/SettingsStore.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TStringGrid.h"

using namespace ae;

// Drives a complete main window through its own widgets, keys and public methods, and checks the
// resulting control states, files, message boxes and stored settings. Qt Test runs init and
// cleanup around each test function and each data row, so a case starts with a new temporary
// folder, in-memory store and window. Message boxes go to a handler that records them in boxes_
// and replies with answer_, so a test sets answer_ before the step that asks. The language file
// and the two handlers are global and outlive a window, which is why cleanup puts them back.
class SarnexWindowTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the window declared below goes before the store
    // it was built on and the folder it works in.
    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<MemorySettingsStore> store_;
    std::unique_ptr<TMainForm> w_;
    std::vector<ui::MessageBoxRequest> boxes_;
    // Read at the moment a box is raised, so changing it affects the next box without installing
    // the handler again.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;

    // Looks a control up by object name and type. A wrong name or type ends the whole run through
    // qFatal with the name printed, so callers use the result without a null check.
    template <class T>
    T* Find(const char* name) const {
        T* c = w_->findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    ui::TStringGrid* Grid(const char* name) const { return Find<ui::TStringGrid>(name); }
    // Full path inside this test's temporary folder, for methods that take a path and for
    // comparing with paths shown in messages.
    QString Path(const char* name) const { return QString::fromStdString(dir_->File(name)); }

private slots:
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        store_ = std::make_unique<MemorySettingsStore>();
        // The work folder has to be in the store before the window is built. The tests then type
        // bare names such as src.dta and find the files in the temporary folder.
        store_->WriteString(kSarnexSettingsKey, "WorkFolder", dir_->path().string());
        boxes_.clear();
        answer_ = QMessageBox::Ok;
        // Installed before the window exists, so a box raised during construction is recorded too
        // instead of waiting for a user.
        ui::SetMessageBoxHandler([this](const ui::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return answer_;
        });
        w_ = std::make_unique<TMainForm>(*store_);
        w_->show();
        // Forgets the WorkFolder write above and whatever construction wrote, so the list holds
        // only what the test itself causes.
        store_->writes.clear();
    }
    void cleanup() {
        // Any question raised while the window goes down is answered with Yes. The handler is
        // removed only after the window is gone, because it captures this fixture.
        answer_ = QMessageBox::Yes;
        w_.reset();
        ui::SetMessageBoxHandler({});
        ui::SetChoiceHandler({});
        // Tests that switch to the second language would otherwise leave it set for the next
        // window.
        SetLanguageFile(kLangFileEnglish);
    }

    void runsATypedFilterWithF9() {
        // Three records: the window typed below, Time from 0 to 1, keeps the H at 1 and drops the
        // H at 8,000,000. The P record stays in the output although no window names it.
        test::WriteFile(dir_->File("src.dta"), test::DispFile({{'H', 1}, {'P', 2}, {'H', 8'000'000}}).v);
        Find<QLineEdit>("EditSourceFile")->setText(QStringLiteral("src.dta"));
        Find<QLineEdit>("EditPostFile")->setText(QStringLiteral("out.dta"));
        Find<QLineEdit>("EditFilterName")->setText(QStringLiteral("Early hits"));
        // Cells are addressed as column, then row, and row 0 is the header. The first window row
        // is therefore row 1, with the parameter in column 0 and its limits in columns 1 and 2.
        auto* a = Grid("GridA");
        a->setCell(0, 1, QStringLiteral("Time"));
        a->setCell(1, 1, QStringLiteral("0"));
        a->setCell(2, 1, QStringLiteral("1"));
        // The main expression is already A in a new window, so filling GridA alone makes a
        // complete filter.
        QCOMPARE(Grid("GridExpressions")->cell(0, 1), QStringLiteral("A"));
        // Qt matches window shortcuts only in the active window, so F9 is sent after the
        // activation has been confirmed.
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_.get(), Qt::Key_F9);
        QCOMPARE(test::ReadFile(dir_->File("out.dta")), test::DispFile({{'H', 1}, {'P', 2}}).v);
        QCOMPARE(boxes_.size(), std::size_t{1});
        QVERIFY2(boxes_[0].text.contains(ui::LangTextQ("MSG_PROCESS_STOP")), qPrintable(boxes_[0].text));
        const auto report = test::ReadFile(dir_->File("Protocol.txt"));
        QVERIFY(std::string(report.begin(), report.end()).find("Early hits") != std::string::npos);
        // The bar is back at zero once the run has ended, not left at its maximum.
        QCOMPARE(Find<QProgressBar>("ProgressRun")->value(), 0);

        // A filter error is one error box, and nothing is written.
        a->setCell(1, 1, QStringLiteral("x"));
        // A new output name is needed: out.dta exists from the first run and could not show that
        // the failed run wrote nothing.
        Find<QLineEdit>("EditPostFile")->setText(QStringLiteral("out2.dta"));
        w_->StartRun();
        // The list still holds the box of the first run, so the error is the second entry.
        QCOMPARE(boxes_.size(), std::size_t{2});
        QCOMPARE(boxes_[1].icon, QMessageBox::Critical);
        QVERIFY(boxes_[1].text.endsWith(ui::LangTextQ("ERR_CONVERT_VAL")));
        QVERIFY(!QFileInfo::exists(Path("out2.dta")));
    }

    // Each row gives a choice and which pair of fields it enables: EditMPT and EditLOCK for 1,
    // EditBackWard and EditForward for 2, neither for 0.
    void datasetsChoiceEnablesAndClears_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("events");
        QTest::addColumn<bool>("mech");
        QTest::newRow("hits") << 0 << false << false;
        QTest::newRow("events") << 1 << true << false;
        QTest::newRow("interferences") << 2 << false << true;
    }
    void datasetsChoiceEnablesAndClears() {
        QFETCH(int, choice);
        QFETCH(bool, events);
        QFETCH(bool, mech);
        auto* radio = Find<ui::TRadioGroup>("RadioGroupEventType");
        // Visits both choices that enable fields and types 100 into the enabled ones, so every one
        // of the four has held text before the final choice. Without this the emptiness checks
        // would pass on fields that were never filled.
        for (int start : {1, 2}) {
            radio->setItemIndex(start);
            for (const char* e : {"EditMPT", "EditLOCK", "EditBackWard", "EditForward"}) {
                if (Find<QLineEdit>(e)->isEnabled()) Find<QLineEdit>(e)->setText(QStringLiteral("100"));
            }
        }
        // Leaving choice 2 here disables and empties EditBackWard and EditForward. They must
        // therefore still be empty when row "interferences" enables them again.
        radio->setItemIndex(1);
        Find<QLineEdit>("EditMPT")->setText(QStringLiteral("200"));
        radio->setItemIndex(choice);
        for (const char* e : {"EditMPT", "EditLOCK"}) {
            QCOMPARE(Find<QLineEdit>(e)->isEnabled(), events);
            if (!events) QVERIFY(Find<QLineEdit>(e)->text().isEmpty());
        }
        // With choice 1 the index does not change, so the 200 stays; with 0 or 2 the field is left
        // and its text is dropped.
        QCOMPARE(Find<QLineEdit>("EditMPT")->text().isEmpty(), !events);
        for (const char* e : {"EditBackWard", "EditForward"}) {
            QCOMPARE(Find<QLineEdit>(e)->isEnabled(), mech);
            QVERIFY(Find<QLineEdit>(e)->text().isEmpty());
        }
    }

    void gridKeys() {
        auto* g = Grid("GridA");
        g->setFocus();
        g->setCell(0, 1, QStringLiteral("Time"));
        g->setCurrentGridRow(1);
        // Insert puts an empty row above the current one: Time moves from row 1 to row 2, and the
        // count becomes 3 because it includes the header.
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(g->gridRowCount(), 3);
        QCOMPARE(g->cell(0, 2), QStringLiteral("Time"));
        g->setCurrentGridRow(2);
        // Shift with an arrow moves the row itself, and the current row goes with it. That is why
        // the next key press, without selecting again, already acts on the first data row.
        QTest::keyClick(g, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(g->cell(0, 1), QStringLiteral("Time"));
        QTest::keyClick(g, Qt::Key_Up, Qt::ShiftModifier);  // first data row: nothing
        QCOMPARE(g->cell(0, 1), QStringLiteral("Time"));
        QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(g->cell(0, 2), QStringLiteral("Time"));
        QCOMPARE(g->currentGridRow(), 2);
        QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);  // last row: nothing
        QCOMPARE(g->cell(0, 2), QStringLiteral("Time"));
        QCOMPARE(g->gridRowCount(), 3);
        // Removes the current row, row 2, which holds Time at this point. The header and one blank
        // row are left.
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(g->gridRowCount(), 2);
        g->setCell(0, 1, QStringLiteral("Channel"));
        g->setCurrentGridRow(1);
        // A grid keeps at least one data row, so deleting the last one clears its cells and leaves
        // the count at 2.
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);  // the only row is emptied
        QCOMPARE(g->gridRowCount(), 2);
        QVERIFY(g->cell(0, 1).isEmpty());

        // Ctrl+F1 in a parameter column: the lookup's choice goes into the cell.
        QString caption;
        int initial = -1;
        // Stands in for the lookup dialog and returns the index of the chosen option, or -1 if
        // Amplitude were not offered. It captures locals by reference, so no lookup may open after
        // this test returns; cleanup removes it.
        ui::SetChoiceHandler([&](const QString& c, const QStringList& options, int i) {
            caption = c;
            initial = i;
            return static_cast<int>(options.indexOf(QStringLiteral("Amplitude")));
        });
        // Unlike cell(), setCurrentCell takes row before column and does not count the header.
        // Position 0, 0 here is cell(0, 1) below.
        g->setCurrentCell(0, 0);
        QTest::keyClick(g, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(g->cell(0, 1), QStringLiteral("Amplitude"));
        QCOMPARE(caption, ui::LangTextQ("MSG_PARAMS_LOOKUP"));
        // An empty cell preselects the first option.
        QCOMPARE(initial, 0);
        auto* d = Grid("GridD");
        d->setCurrentCell(0, 2);  // the constant column takes no lookup
        QTest::keyClick(d, Qt::Key_F1, Qt::ControlModifier);
        QVERIFY(d->cell(2, 1).isEmpty());
        // GridD has a second parameter column: table position 0, 3 is read back as cell(3, 1).
        d->setCurrentCell(0, 3);
        QTest::keyClick(d, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(d->cell(3, 1), QStringLiteral("Amplitude"));

        // "&Clear" empties every window and expression.
        Grid("GridExpressions")->setCell(0, 2, QStringLiteral("B"));
        w_->findChild<QAction*>(QStringLiteral("MenuClear"))->trigger();
        for (const char* n : {"GridA", "GridB", "GridC", "GridD"}) {
            QCOMPARE(Grid(n)->gridRowCount(), 2);
            QVERIFY(Grid(n)->rowCells(1).join(QString()).isEmpty());
        }
        QVERIFY(Grid("GridExpressions")->cell(0, 2).isEmpty());
    }

    void parameterLookupDialog() {
        auto* g = Grid("GridB");
        g->setFocus();
        g->setCurrentCell(0, 0);
        struct Seen {
            QString title, group, ok, cancel, checked;
            int columns = 0, items = 0;
        } seen;
        // Runs while the dialog is open: it copies what the dialog shows into seen, then closes
        // it. An empty pick matches no radio button and presses Cancel; any other text clicks the
        // button of that name and presses OK.
        auto look = [&seen](QWidget* m, const char* pick) {
            seen.title = m->windowTitle();
            auto* group = m->findChild<ui::TRadioGroup*>(QStringLiteral("RadioGroupChoice"));
            seen.group = group->title();
            seen.items = group->count();
            // Buttons in the same column share their x position, so the number of distinct
            // positions is the number of columns.
            QSet<int> xs;
            for (auto* b : group->findChildren<QRadioButton*>()) {
                xs.insert(b->x());
                if (b->isChecked()) seen.checked = b->text();
            }
            seen.columns = static_cast<int>(xs.size());
            seen.ok = m->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->text();
            seen.cancel = m->findChild<QPushButton*>(QStringLiteral("ButtonCancel"))->text();
            // The dialog must be wider than its title text, or the title would be cut off.
            QVERIFY(m->width() > m->fontMetrics().horizontalAdvance(seen.title));
            for (auto* b : group->findChildren<QRadioButton*>())
                if (b->text() == QString::fromLatin1(pick)) b->click();
            QTest::mouseClick(m->findChild<QPushButton*>(QString::fromLatin1(*pick ? "ButtonOK" : "ButtonCancel")),
                              Qt::LeftButton);
        };
        // Has to be armed before the key press, since the modal dialog keeps keyClick from
        // returning until it is closed. No choice handler is set in this test, so the real dialog
        // appears.
        test::OnNextModal([&](QWidget* m) { look(m, ""); });
        QTest::keyClick(g, Qt::Key_F1, Qt::ControlModifier);
        QVERIFY(g->cell(0, 1).isEmpty());  // Cancel
        QCOMPARE(seen.title, ui::LangTextQ("MSG_PARAMS_LOOKUP"));
        QCOMPARE(seen.group, QStringLiteral(" All parameters "));
        QCOMPARE(seen.items, 11);
        QCOMPARE(seen.columns, 2);
        QCOMPARE(seen.checked, QStringLiteral("Time"));
        QCOMPARE(seen.ok, QStringLiteral("&OK"));
        QCOMPARE(seen.cancel, QStringLiteral("&Cancel"));
        test::OnNextModal([&](QWidget* m) { look(m, "Counts to Peak"); });
        // Shift held along with Ctrl opens the same lookup. The current cell is still the one
        // chosen at the start.
        QTest::keyClick(g, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(g->cell(0, 1), QStringLiteral("Counts to Peak"));

        // A plain F1 afterwards asks for the help (none is installed here).
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        boxes_.clear();
        QTest::keyClick(g, Qt::Key_F1);
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].text, ui::LangTextQ("MSG_HELP_MISSING"));
    }

    void fitsTheSmallScreen_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Russian") << 1;
    }
    // Both languages are measured because label lengths change the space the layout asks for.
    void fitsTheSmallScreen() {
        QFETCH(int, language);
        w_->SetLanguage(language);
        // The form sits in a scroll area, which would hide an oversized layout behind scroll bars.
        // The inner widget's size hint shows the space really needed.
        auto* form = qobject_cast<QScrollArea*>(w_->centralWidget())->widget();
        const QSize need = form->sizeHint();
        // 1366 x 768 less a window frame and title bar
        QVERIFY2(need.width() <= 1350 && need.height() <= 720,
                 qPrintable(QStringLiteral("%1 x %2").arg(need.width()).arg(need.height())));
        w_->resize(need);
        // Lets the resize and layout events run, since the geometry read below would otherwise be
        // the old one.
        QApplication::processEvents();
        for (const char* n : {"GridA", "GridB", "GridC", "GridD", "GridExpressions"}) {
            auto* g = Grid(n);
            const int rows = g->verticalHeader()->defaultSectionSize();
            QVERIFY2(g->viewport()->height() >= 4 * rows, n);  // at least four rows unscrolled
        }
        for (const char* n : {"GridA", "GridB", "GridC"}) {
            auto* g = Grid(n);
            // The longest name checked here has to fit the parameter column without being cut.
            QVERIFY2(g->columnWidth(0) > g->fontMetrics().horizontalAdvance(QStringLiteral("Counts to Peak")), n);
        }
        // Each scope label beside its expression row.
        auto* e = Grid("GridExpressions");
        const char* scopes[] = {"LabelScope0", "LabelScope1", "LabelScope2", "LabelScope3"};
        for (int r = 0; r < 4; ++r) {
            auto* l = Find<QLabel>(scopes[r]);
            // Grid and label have different parents, so both centres are mapped to window
            // coordinates before comparing. The model index counts from 0 without the header, and
            // 2 pixels of difference are allowed.
            const int rowMiddle = e->viewport()->mapTo(w_.get(), e->visualRect(e->model()->index(r, 0)).center()).y();
            const int labelMiddle = l->mapTo(w_.get(), l->rect().center()).y();
            QVERIFY2(std::abs(rowMiddle - labelMiddle) <= 2, scopes[r]);
        }
    }

    void makeReportFileEnablesTheFolderField() {
        auto* make = Find<QCheckBox>("CheckBoxReport");
        auto* placement = Find<ui::TRadioGroup>("RadioGroupReport");
        auto* folder = Find<QLineEdit>("EditReportFolder");
        auto* button = Find<QPushButton>("ButtonReportFolder");
        placement->setItemIndex(0);  // a report in each folder
        make->setChecked(false);
        QVERIFY(!folder->isEnabled() && !placement->isEnabled() && !button->isEnabled());
        make->setChecked(true);
        // Ticking the box enables the folder field even with placement 0, whereas choosing
        // placement 0 afterwards disables it, as the last check shows. The field's state depends
        // on which control changed last; the button is enabled only with placement 1.
        QVERIFY(folder->isEnabled() && placement->isEnabled() && !button->isEnabled());
        placement->setItemIndex(1);
        QVERIFY(folder->isEnabled() && button->isEnabled());
        placement->setItemIndex(0);
        QVERIFY(!folder->isEnabled() && !button->isEnabled());
    }

    // The same mistake has its own message for each way in: two files give MSG_TOO_MANY_PARAM as
    // arguments but MSG_DRAG_ONE_FILE when dropped. No files are created for these paths, so the
    // extension decides.
    void acceptsRegisteredFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("messageKey");
        QTest::newRow("dtt argument") << QStringList{"/d/test.dtt"} << false << "/d/test.dtt" << "";
        QTest::newRow("txt argument") << QStringList{"/d/test.txt"} << false << "" << "MSG_NO_REGIST_FILE";
        QTest::newRow("two arguments") << QStringList{"/d/a.dta", "/d/b.dta"} << false << "" << "MSG_TOO_MANY_PARAM";
        QTest::newRow("dropped Ald") << QStringList{"/d/x.Ald"} << true << "/d/x.Ald" << "";
        QTest::newRow("dropped aln") << QStringList{"/d/x.aln"} << true << "" << "MSG_NO_REGIST_FILE";
        QTest::newRow("two dropped") << QStringList{"/d/a.dta", "/d/b.dta"} << true << "" << "MSG_DRAG_ONE_FILE";
    }
    void acceptsRegisteredFiles() {
        QFETCH(QStringList, files);
        QFETCH(bool, dropped);
        QFETCH(QString, source);
        QFETCH(QString, messageKey);
        if (dropped) w_->AcceptDroppedFiles(files);
        else w_->AcceptCommandLine(files);
        // A refused file leaves the source field empty; with two files not even the first is
        // taken.
        QCOMPARE(Find<QLineEdit>("EditSourceFile")->text(), source);
        QCOMPARE(boxes_.size(), std::size_t{messageKey.isEmpty() ? 0u : 1u});
        if (!messageKey.isEmpty()) {
            QCOMPARE(boxes_[0].text, ui::LangTextQ(messageKey.toLatin1().constData()));
            QCOMPARE(boxes_[0].caption, ui::LangTextQ("TITLE_ATTEN"));
        }
    }

    void languageSwitchRetranslatesTheOpenViewer() {
        QVERIFY(!w_->OpenReportViewer(false));  // no report yet: one error box
        QCOMPARE(boxes_.size(), std::size_t{1});
        QVERIFY(boxes_[0].text.contains(Path("Protocol.txt")));
        // Twelve bytes with a CR LF line end. The viewer's text has a plain line feed instead, but
        // saving as .txt must give the same bytes back.
        test::WriteFile(dir_->File("Protocol.txt"), {'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', ' ', 'o', 'n', 'e'});
        ui::TFProtocolView* view = w_->OpenReportViewer(false);
        QVERIFY(view);
        QCOMPARE(view->Text(), QStringLiteral("one\ntwo one"));
        auto* file = view->findChild<QAction*>(QStringLiteral("MenuFile"));
        QVERIFY(file);
        const QString english = file->text();
        const QString englishStart = Find<QPushButton>("ButtonStart")->text();
        Find<ui::TRadioGroup>("RadioGroupLanguage")->setItemIndex(1);
        QVERIFY(file->text() != english);
        QVERIFY(Find<QPushButton>("ButtonStart")->text() != englishStart);
        // The language is stored at the switch itself, while the window is still open.
        QCOMPARE(store_->ReadText(kSarnexSettingsKey, "Language").value_or(""), std::string("1"));
        Find<ui::TRadioGroup>("RadioGroupLanguage")->setItemIndex(0);
        QCOMPARE(file->text(), english);

        // Find: case-sensitive, from the end of the selection onwards.
        QVERIFY(view->FindNext(QStringLiteral("one")));
        // The text has "one" at offsets 0 and 8. The second call selects the later one, and the
        // third fails because the search does not wrap to the start.
        QVERIFY(view->FindNext(QStringLiteral("one")));
        QCOMPARE(view->SelectedText(), QStringLiteral("one"));
        QVERIFY(!view->FindNext(QStringLiteral("one")));
        QVERIFY(!view->FindNext(QStringLiteral("ONE")));
        QVERIFY(view->SaveTo(Path("copy.txt")));
        QCOMPARE(test::ReadFile(dir_->File("copy.txt")), test::ReadFile(dir_->File("Protocol.txt")));
        QVERIFY(view->SaveTo(Path("copy.rtf")));
        // The source has 12 bytes, so a larger file shows that more than the bare text was
        // written.
        QVERIFY(test::ReadFile(dir_->File("copy.rtf")).size() > 12);
        QVERIFY(ui::UnknownSectionKeys(view).isEmpty());
        view->close();
    }

    void everySectionKeyNamesAControl() {
        // The unknown keys are joined into the failure message, so a failed run names them
        // directly.
        const QStringList unknown = ui::UnknownSectionKeys(w_.get());
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(", "))));
    }

    void mainExpressionIsFilledOnlyWhenEmpty() {
        auto* e = Grid("GridExpressions");
        e->setCell(0, 1, QStringLiteral("B|C"));
        // Relocalizing fills in the default A only where the cell is blank; an expression the user
        // typed, here B|C, survives a language change.
        w_->Relocalize();
        QCOMPARE(e->cell(0, 1), QStringLiteral("B|C"));
        e->setCell(0, 1, QString());
        w_->Relocalize();
        QCOMPARE(e->cell(0, 1), QStringLiteral("A"));
    }

    void filterFileRoundTripsThroughTheWindow() {
        Grid("GridB")->setCell(0, 1, QStringLiteral("Channel"));
        Grid("GridB")->setCell(1, 1, QStringLiteral("1"));
        Grid("GridB")->setCell(2, 1, QStringLiteral("4"));
        // The choice comes first because EditMPT and EditLOCK are enabled only with choice 1 and
        // are emptied when it is left.
        Find<ui::TRadioGroup>("RadioGroupEventType")->setItemIndex(1);
        Find<QLineEdit>("EditMPT")->setText(QStringLiteral("200"));
        Find<QLineEdit>("EditLOCK")->setText(QStringLiteral("1000"));
        QVERIFY(w_->SaveFilterFile(Path("f.xml")));
        // Saving does not make the file the current one; loading does, as checked further down.
        QCOMPARE(w_->currentFilterFile(), QString());
        // Clearing the grids and going to choice 0 removes every saved value from the window, so
        // what is compared below can only come from the file.
        w_->ClearWindows();
        Find<ui::TRadioGroup>("RadioGroupEventType")->setItemIndex(0);
        QVERIFY(w_->LoadFilterFile(Path("f.xml")));
        QCOMPARE(w_->currentFilterFile(), Path("f.xml"));
        QCOMPARE(Grid("GridB")->rowCells(1), (QStringList{"Channel", "1", "4"}));
        QCOMPARE(Find<QLineEdit>("EditLOCK")->text(), QStringLiteral("1000"));
        // Being enabled shows that the choice was restored from the file as well, not just the
        // text.
        QVERIFY(Find<QLineEdit>("EditLOCK")->isEnabled());
        QVERIFY(!w_->LoadFilterFile(Path("none.xml")));
        QCOMPARE(boxes_.back().text, ui::LangFormatQ("MSG_File_not_found", Path("none.xml")));
    }

    // With SaveConfig stored as 0, the other stored values are ignored on start, and closing
    // writes back nothing but that flag. A separate store and window are used, because the one
    // from init was built before these values existed.
    void saveConfigFalseKeepsTheDefaults() {
        MemorySettingsStore store;
        for (auto [name, value] : {std::pair{"SaveConfig", "0"}, {"WorkFolder", "/elsewhere"}, {"Language", "1"},
                                   {"SaveProtocol", "0"}}) {
            store.WriteText(kSarnexSettingsKey, name, value);
        }
        // Drops the four writes made above, so the counts below cover only the window.
        store.writes.clear();
        {
            TMainForm w(store);
            QVERIFY(w.workFolder().isEmpty());
            QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSaveConfig"))->isChecked());
            // Stays ticked although SaveProtocol is stored as 0, which shows the default winning
            // over the store.
            QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("CheckBoxReport"))->isChecked());
            QCOMPARE(w.findChild<ui::TRadioGroup*>(QStringLiteral("RadioGroupLanguage"))->itemIndex(), 0);
            QVERIFY(QString::fromStdString(LanguageFilePath()).endsWith(QLatin1String(kLangFileEnglish)));
            // Closing asks first. After No the window refuses to close and must not have written
            // anything yet.
            answer_ = QMessageBox::No;
            QVERIFY(!w.close());  // No keeps the window
            QVERIFY(store.writes.empty());
            answer_ = QMessageBox::Yes;
            QVERIFY(w.close());
        }
        QCOMPARE(store.writes.size(), std::size_t{1});
        QCOMPARE(store.writes[0].first, std::string("SaveConfig"));
        QCOMPARE(store.writes[0].second, std::string("0"));
    }

    void settingsAreWrittenOnClose() {
        Find<ui::TRadioGroup>("RadioGroupReport")->setItemIndex(1);
        Find<QLineEdit>("EditReportFolder")->setText(QStringLiteral("/reports"));
        QVERIFY(Find<QLineEdit>("EditReportFolder")->isEnabled());
        // Switching the report off and on again must keep the folder text and the placement, since
        // both are expected in the store below.
        Find<QCheckBox>("CheckBoxReport")->setChecked(false);
        QVERIFY(!Find<QLineEdit>("EditReportFolder")->isEnabled());
        Find<QCheckBox>("CheckBoxReport")->setChecked(true);
        answer_ = QMessageBox::Yes;
        QVERIFY(w_->close());
        // The "?" for a missing key differs from every expected value, so a setting that was never
        // written fails its comparison.
        auto v = [this](const char* n) { return store_->ReadText(kSarnexSettingsKey, n).value_or("?"); };
        QCOMPARE(v("SaveConfig"), std::string("1"));
        QCOMPARE(v("WorkFolder"), dir_->path().string());
        QCOMPARE(v("ProtocolFolder"), std::string("/reports"));
        QCOMPARE(v("OneProtocolFile"), std::string("1"));
        QCOMPARE(v("Language"), std::string("0"));
    }
};

// Supplies main with a QApplication, which widgets need. The class with Q_OBJECT is defined in a
// .cpp, so its moc output has to be included after it.
QTEST_MAIN(SarnexWindowTest)
#include "SarnexWindowTest.moc"
