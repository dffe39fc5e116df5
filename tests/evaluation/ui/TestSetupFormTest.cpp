// The test setup dialog on the real widgets.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "NamedChild.h"

#include "evaluation/ATestSetup.h"
#include "evaluation/ui/TFTestSetup.h"
#include "shell/AOptions.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TStringGrid.h"

namespace ae::ui {
namespace {

using test::Child;

// Every field written as the INI file holds it: equal texts mean equal setups.
std::string SetupText(const ATestSetup& s, const QTemporaryDir& dir) {
    // Each call overwrites the same compare.ini, so the text has to be read back before the next
    // call. The name goes in front as a line of its own, so two setups that differ only in
    // fileName give different texts.
    const std::string path = dir.filePath(QStringLiteral("compare.ini")).toStdString();
    // The fixed '.' keeps the text independent of the user's decimal separator.
    if (!s.Save(path, '.')) return "cannot save";
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return s.fileName + "\n" + f.readAll().toStdString();
}

// Expected numbers go through the formatter with the user's separator, so 15.5 is expected as
// "15.5" or "15,5" depending on the machine the test runs on.
QString R(double v) { return QString::fromStdString(FormatSetupFloat(v, UserDecimalSeparator())); }

// Neighbouring fields hold different numbers, so two controls wired to each other's field show up
// as a failed comparison. A hold line is label, pressure, start, length and one more number, each
// closed by a bar.
constexpr const char* kSetupIni = R"([VLTWIN]
VltWin=1
[Test]
TestLabel=Vessel 7
TestTH=45
HoldsView=0
[Holds]
0=first|10|20|60|30|
1=second|15.5|200|120|0|
[Event]
MPT=4000
Lockout=15000
[Parametric]
DivisorSys=2
OffsetSys=0.5
DivisorReal=0.25
OffsetReal=1
[Monpac]
EvalTH=40
HiAmpLev=70
SevHitNum=5
MP_HstLimit1=11
MP_HstLimit2=16
MP_HstLimit3=80
MP_HstLimit4=900
MP_HstLastHits2=3
MP_HstLastHits3=14
MP_HstLastHits4=0.7
MP_HstLastHits5=150
[LocDyn]
LDExponent=3.5
Class1=11
Class2=110
Class3=1100
)";

// The form works on the rig's own setup, options and prompt. It is declared after them and so
// destroyed before them. Its path callbacks keep a pointer to the rig, which must therefore stay
// where it was built.
struct SetupRig {
    QTemporaryDir dir;
    ATestSetup setup;
    AOptions options;
    ScriptedPrompt prompt;
    std::unique_ptr<TFTestSetup> form;
    int saveAsked = 0;
    // Both are read when the form asks, not when it is opened, so a test may set them after Open
    // and just before the click.
    QString savePath, openPath;

    std::string File(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // The QFile closes and flushes when it goes out of scope, so the text is on disk by the time
    // the function returns and can be loaded at once.
    void Write(const char* name, const char* text) const {
        QFile f(QString::fromStdString(File(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    // Loads the setup but builds no form. Between the constructor and Open a test may still change
    // the setup or the options, and the controls then start from the changed values.
    SetupRig() {
        Write("setup.ini", kSetupIni);
        setup.Load(File("setup.ini"), nullptr);
    }
    // The two callbacks answer at once from the rig's fields, so no file dialog waits for a user.
    TFTestSetup& Open() {
        form = std::make_unique<TFTestSetup>(setup, options, prompt);
        form->askSavePath = [this] {
            ++saveAsked;
            return savePath;
        };
        form->askOpenPath = [this] { return openPath; };
        return *form;
    }
    // Needs Open first: form is null until then.
    template <typename T>
    T* Get(const char* name) { return Child<T>(form.get(), name); }
    QLineEdit* Edit(const char* name) { return Get<QLineEdit>(name); }
    QSpinBox* Spin(const char* name) { return Get<QSpinBox>(name); }
    // The event goes straight to the button, which works on a form that was never shown, and the
    // handler has finished when this returns. A test can check the outcome on the next line.
    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
    TStringGrid* Grid() { return form->HoldsGrid(); }
    // Grid row 0 is the header, so data rows count from 1, as they do in setCell. The first hold
    // of kSetupIni comes out as "first|10|20|60|30".
    QStringList Rows() {
        QStringList out;
        for (int r = 1; r < Grid()->gridRowCount(); ++r) out << Grid()->rowCells(r).join(QLatin1Char('|'));
        return out;
    }
};

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data only supplies the
// rows for the test of the same name.
class TestSetupFormTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. russianTexts leaves the other language set, and
    // the English messages compared elsewhere would fail after it.
    void init() { SetLanguageFile(kLangFileEnglish); }

    void fillsEveryControl() {
        SetupRig rig;
        // Only one of the two event switches is turned on, so the checks at the end would notice
        // if the boxes were swapped.
        rig.options.eventView = true;
        rig.Open();
        QCOMPARE(rig.form->windowTitle(), QString::fromStdString("Test setup - " + rig.File("setup.ini")));
        QCOMPARE(rig.Edit("EditTestLabel")->text(), QStringLiteral("Vessel 7"));
        QCOMPARE(rig.Spin("SpinTestTH")->value(), 45);
        QVERIFY(!rig.Get<QCheckBox>("CheckBoxHolds")->isChecked());
        QCOMPARE(rig.Rows(), (QStringList{"first|10|20|60|30", "second|" + R(15.5) + "|200|120|0"}));
        QCOMPARE(rig.Grid()->horizontalHeaderItem(3)->text(), QStringLiteral("Length, s"));
        QCOMPARE(rig.Edit("EditMPT")->text(), QStringLiteral("4000"));
        QCOMPARE(rig.Edit("EditLockout")->text(), QStringLiteral("15000"));
        QCOMPARE(rig.Edit("EditShiftV")->text(), R(0.5));
        QCOMPARE(rig.Edit("EditDivP")->text(), R(0.25));
        QCOMPARE(rig.Edit("EditExponent")->text(), R(3.5));
        QCOMPARE(rig.Spin("SpinClass3")->value(), 1100);
        // A QSpinBox stops at 99 unless told otherwise and clamps larger values silently, so the
        // range matters as much as the value: without it 1100 could not be shown.
        QCOMPARE(rig.Spin("SpinClass3")->maximum(), 30000);
        QCOMPARE(rig.Spin("SpinSevHits")->value(), 5);
        QCOMPARE(rig.Spin("SpinLimit4")->value(), 900);
        QCOMPARE(rig.Edit("EditLimit4Copy")->text(), QStringLiteral("900"));
        QVERIFY(!rig.Edit("EditLimit4Copy")->isEnabled() && !rig.Spin("SpinK2")->isEnabled());
        QCOMPARE(rig.Spin("SpinK2")->value(), 3);
        QCOMPARE(rig.Edit("EditK4")->text(), R(0.7));  // as the file has it, not 0.699999988079071
        auto* events = rig.Get<QCheckBox>("CheckBoxEventView");
        // isHidden is true for a box hidden on its own, but not for one that merely sits in a form
        // not shown yet. isVisible would be false for both here.
        QVERIFY(events->isChecked() && events->isHidden() && !events->isEnabled());
        QVERIFY(!rig.Get<QCheckBox>("CheckBoxShadows")->isChecked());
        QCOMPARE(UnknownSectionKeys(rig.form.get()), QStringList());
    }

    void noHoldsShowOneRowAndGridKeysAddHolds() {
        SetupRig rig;
        rig.setup.holds.clear();
        rig.Open();
        // A setup without holds still gives one row to type into. Its pressure and start are
        // empty, and a row without a start does not become a hold.
        QCOMPARE(rig.Rows(), QStringList{"|||600|120"});
        rig.Grid()->setCurrentGridRow(1);
        // Row 1 is also the last row, so Down has nowhere to go and appends a row with the same
        // defaults. Insert then makes three rows, and Ctrl+Delete takes one away.
        QTest::keyClick(rig.Grid(), Qt::Key_Down);
        QCOMPARE(rig.Rows(), (QStringList{"|||600|120", "|||600|120"}));
        QTest::keyClick(rig.Grid(), Qt::Key_Insert);
        QCOMPARE(rig.Grid()->dataRowCount(), 3);
        QTest::keyClick(rig.Grid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rig.Grid()->dataRowCount(), 2);
    }

    void limit4CopyFollowsTyping() {
        SetupRig rig;
        rig.Open();
        QSpinBox* limit = rig.Spin("SpinLimit4");
        auto* text = limit->findChild<QLineEdit*>();
        // Selecting everything first makes the keys replace 900 instead of joining it. The copy
        // has to follow while typing, with no Enter and no change of focus.
        text->selectAll();
        QTest::keyClicks(text, "500");
        QCOMPARE(rig.Edit("EditLimit4Copy")->text(), QStringLiteral("500"));
    }

    // Every field changed: OK gives them all; a row without a start is no hold; untouched
    // doubles come back bit for bit; the hidden event switches go back to the options.
    void okWritesEveryField() {
        SetupRig rig;
        // This sum is 0.30000000000000004 as a double. Text rounded to 15 digits would read back
        // as 0.3, a different number, so an untouched field must not be parsed from its text.
        rig.setup.divV = 0.1 + 0.2;
        rig.options.shadowHits = true;
        rig.Open();
        rig.Edit("EditTestLabel")->setText("Sphere");
        rig.Spin("SpinTestTH")->setValue(52);
        rig.Get<QCheckBox>("CheckBoxHolds")->setChecked(true);
        // Four rows count the header, so this leaves data rows 1 to 3: the two loaded holds and a
        // new one.
        rig.Grid()->setGridRowCount(4);
        // Column 2 is the start. Emptying it drops the row on OK although its other cells are
        // filled, so "third" becomes the second hold.
        for (int c = 0; c < 5; ++c) rig.Grid()->setCell(c, 2, QStringList{"x", "1", "", "5", "6"}[c]);
        for (int c = 0; c < 5; ++c) rig.Grid()->setCell(c, 3, QStringList{"third", "2,5", "300", "60", "0"}[c]);
        // The largest 32-bit unsigned number; reading it as a signed int would overflow.
        rig.Edit("EditMPT")->setText("4294967295");
        rig.Edit("EditLockout")->setText("7");
        // Comma and point are both typed into this one form, so each must be accepted whatever
        // separator the user's system has.
        rig.Edit("EditShiftV")->setText("-1,25");
        rig.Edit("EditDivP")->setText("3");
        rig.Edit("EditShiftP")->setText("0.5");
        rig.Edit("EditExponent")->setText("2");
        rig.Edit("EditK4")->setText("0,9");
        // The order must match got[] further down, because the two are compared by index. All the
        // values differ from each other and from those in the file. SpinK2 is left out as it is
        // disabled; its 3 has to survive.
        const std::pair<const char*, int> spins[] = {{"SpinClass1", 1},    {"SpinClass2", 2},   {"SpinClass3", 3},
                                                     {"SpinEvalTH", 41},   {"SpinHiAmp", 66},   {"SpinSevHits", 8},
                                                     {"SpinLimit1", 12},   {"SpinLimit2", 17},  {"SpinLimit3", 81},
                                                     {"SpinLimit4", 1200}, {"SpinK3", 13},      {"SpinK5", 250}};
        for (auto [name, v] : spins) rig.Spin(name)->setValue(v);
        rig.Click("ButtonOK");
        QVERIFY(rig.prompt.shown.empty());
        QCOMPARE(rig.form->result(), int(QDialog::Accepted));
        const ATestSetup& s = rig.setup;
        QCOMPARE(s.testLabel, std::string("Sphere"));
        QCOMPARE(s.testThreshold, 52);
        QVERIFY(s.showHolds);
        QCOMPARE(s.holds.size(), std::size_t(2));  // the second row lost its start
        QCOMPARE(s.holds[0], (AHold{"first", 10, 20, 60, 30}));
        QCOMPARE(s.holds[1], (AHold{"third", 2.5f, 300, 60, 0}));
        QCOMPARE(s.mpt, 4294967295u);
        QCOMPARE(s.lockout, 7u);
        QCOMPARE(s.divV, 0.1 + 0.2);
        QCOMPARE(s.shiftV, -1.25);
        QCOMPARE(s.divP, 3.0);
        QCOMPARE(s.shiftP, 0.5);
        QCOMPARE(s.ldExponent, 2.0);
        QCOMPARE(s.hstK4, 0.9f);
        QCOMPARE(s.hstK2, 3);
        const int got[] = {s.class1, s.class2, s.class3, s.evalThreshold, s.hiAmpLevel, s.sevHits,
                           s.hstLimit1, s.hstLimit2, s.hstLimit3, s.hstLimit4, s.hstK3, s.hstK5};
        for (std::size_t i = 0; i < std::size(spins); ++i) QCOMPARE(got[i], spins[i].second);
        // The switches went in as false and true, and OK has to hand both back unchanged.
        QVERIFY(!rig.options.eventView && rig.options.shadowHits);
    }

    void badFieldLeavesTheSetupAsItWas_data() {
        // A cell is named by column, then row: "cell:1:2" is the pressure of the second hold.
        QTest::addColumn<QByteArray>("field");  // an edit, a spin box or "cell:COL:ROW"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("MPT") << QByteArray("EditMPT") << "5x" << "MPT, us: '5x' is not a valid integer value.";
        QTest::newRow("MPT negative") << QByteArray("EditMPT") << "-1" << "MPT, us: '-1' is not a valid integer value.";
        QTest::newRow("DivV zero") << QByteArray("EditDivV") << "0" << "DivV: The divisor must not be 0.";
        // "0,0" is not the text "0", so the divisor has to be checked as a number after parsing.
        QTest::newRow("DivP zero") << QByteArray("EditDivP") << "0,0" << "DivP: The divisor must not be 0.";
        QTest::newRow("exponent") << QByteArray("EditExponent") << "" << "V calculation Exponent: '' is not a valid floating point value.";
        QTest::newRow("K4") << QByteArray("EditK4") << "1,2,3" << "Historic index (K = N*): '1,2,3' is not a valid floating point value.";
        // A spin box whose text was cleared still returns its last valid number from value(), so
        // the refusal has to come from the text.
        QTest::newRow("spin cleared") << QByteArray("SpinClass2") << "" << "Class 2: '' is not a valid integer value.";
        QTest::newRow("hold pressure") << QByteArray("cell:1:2") << "abc"
                                       << "Pressure holds, Pressure: 'abc' is not a valid floating point value.";
        // The bar separates the parts of a hold line in the file. Saved as "a|b|10|20|60|30|",
        // this hold would read back with label "a" and pressure "b", and every later part would be
        // one place off.
        QTest::newRow("hold label with a bar") << QByteArray("cell:0:1") << "a|b"
                                               << "Pressure holds: A hold label must not contain the character \"|\".";
    }
    // One box naming the field; the global setup, holds included, stays exactly as it was.
    void badFieldLeavesTheSetupAsItWas() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        SetupRig rig;
        const std::string before = SetupText(rig.setup, rig.dir);
        rig.Open();
        rig.form->show();
        // Without an active window QApplication has no focus widget, and the focus check at the
        // end could not pass.
        QVERIFY(QTest::qWaitForWindowActive(rig.form.get()));
        rig.Edit("EditTestLabel")->setText("changed");  // taken before the bad field
        // A second valid change, this time among the holds, so that a setup taken over only in
        // part shows in the comparison.
        rig.Grid()->setCell(0, 2, "changed too");
        QWidget* expectedFocus = nullptr;
        if (field.startsWith("cell:")) {
            const QList<QByteArray> at = field.split(':');
            rig.Grid()->setCell(at[1].toInt(), at[2].toInt(), text);
            expectedFocus = rig.Grid();
        } else if (auto* spin = rig.form->findChild<QSpinBox*>(QString::fromLatin1(field))) {
            // setText is not held back by the spin box's validator, so even a text that is no
            // number gets in.
            spin->findChild<QLineEdit*>()->setText(text);
            expectedFocus = spin;
        } else {
            rig.Edit(field.constData())->setText(text);
            expectedFocus = rig.Edit(field.constData());
        }
        rig.Click("ButtonOK");
        // A single message means that checking stops at the first bad field.
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(rig.prompt.shown[0].text), message);
        QVERIFY(rig.form->isVisible());
        QCOMPARE(SetupText(rig.setup, rig.dir), before);
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on an inner widget, such as the line edit inside a spin box, so a
        // descendant counts too.
        QVERIFY(focus == expectedFocus || expectedFocus->isAncestorOf(focus));
    }

    // Save as, then Open of the saved file: the same setup; Open of a foreign file changes
    // nothing; the global setup takes an opened file only on OK.
    void saveAsOpenRoundTrip() {
        SetupRig rig;
        rig.Open();
        rig.savePath = QString::fromStdString(rig.File("saved.ini"));
        rig.Click("ButtonSaveAs");
        QVERIFY(rig.prompt.shown.empty());
        QCOMPARE(rig.form->windowTitle(), "Test setup - " + rig.savePath);
        ATestSetup original, saved;
        QVERIFY(original.Load(rig.File("setup.ini"), nullptr));
        QVERIFY(saved.Load(rig.File("saved.ini"), nullptr));
        // The two were loaded from different paths, and SetupText includes the name. Aligning it
        // leaves only the contents to compare.
        saved.fileName = original.fileName;
        QCOMPARE(SetupText(saved, rig.dir), SetupText(original, rig.dir));
        QCOMPARE(rig.setup.fileName, rig.File("setup.ini"));  // saving keeps the name

        // This file lacks the [VLTWIN] section with VltWin=1 that the setup files here carry. It
        // must be refused with the label typed below still in place.
        rig.Write("foreign.ini", "[Other]\nx=1\n");
        rig.openPath = QString::fromStdString(rig.File("foreign.ini"));
        rig.Edit("EditTestLabel")->setText("edited");
        rig.Click("ButtonOpen");
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].text, LangText("StrUnknINI"));
        QCOMPARE(rig.Edit("EditTestLabel")->text(), QStringLiteral("edited"));

        // Only the label is given, so the holds shown before must give way to the default row
        // instead of staying from the previous setup.
        rig.Write("other.ini", "[VLTWIN]\nVltWin=1\n[Test]\nTestLabel=Other\n");
        rig.openPath = QString::fromStdString(rig.File("other.ini"));
        rig.Click("ButtonOpen");
        QCOMPARE(rig.Edit("EditTestLabel")->text(), QStringLiteral("Other"));
        QCOMPARE(rig.Rows(), QStringList{"|||600|120"});
        QCOMPARE(rig.setup.testLabel, std::string("Vessel 7"));
        rig.Click("ButtonOK");
        QCOMPARE(rig.setup.testLabel, std::string("Other"));
        QVERIFY(rig.setup.holds.empty());
        QCOMPARE(rig.setup.fileName, rig.File("other.ini"));
    }

    void saveAsksFirstAndWithoutNameSavesAs() {
        SetupRig rig;
        rig.Open();
        rig.Edit("EditTestLabel")->setText("renamed");
        rig.prompt.yesNo = {false};
        rig.Click("ButtonSave");
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].text,
                 "The setup file '" + rig.File("setup.ini") + "' will be rewritten. Continue?");
        QCOMPARE(rig.setup.testLabel, std::string("Vessel 7"));  // No: nothing taken, nothing written
        rig.prompt.yesNo = {true};
        rig.Click("ButtonSave");
        QCOMPARE(rig.setup.testLabel, std::string("renamed"));
        // Reading the file again shows that the label reached the disk and not just the setup in
        // memory.
        ATestSetup reread;
        QVERIFY(reread.Load(rig.File("setup.ini"), nullptr));
        QCOMPARE(reread.testLabel, std::string("renamed"));

        SetupRig fresh;
        // A default setup has no file to rewrite, so Save asks for a path instead of a
        // confirmation. The path stays empty here, which must end the save without an error box.
        fresh.setup = ATestSetup();
        fresh.Open();
        fresh.Click("ButtonSave");
        QCOMPARE(fresh.saveAsked, 1);
        QVERIFY(fresh.prompt.shown.empty());
    }

    void failedSaveIsTold() {
        SetupRig rig;
        rig.Open();
        // The folders do not exist, so the file cannot be created.
        rig.savePath = QString::fromStdString(rig.File("missing/folder/x.ini"));
        rig.Click("ButtonSaveAs");
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(rig.prompt.shown[0].text, "Error saving the file '" + rig.savePath.toStdString() + "'.");
        QCOMPARE(rig.prompt.shown[0].caption, LangText("StrErrorP"));
    }

    // The saved file gives the command line the same tables as the file it came from.
    void savedFileGivesTheSameStatistics() {
        SetupRig rig;
        rig.Open();
        rig.savePath = QString::fromStdString(rig.File("saved.ini"));
        rig.Click("ButtonSaveAs");
        auto stats = [](const std::string& ini) {
            QProcess p;
            p.start(QStringLiteral(AE_LUMETRA_BIN),
                    {"stats", QStringLiteral(AE_SAMPLES_DIR "/demo_disp.dta"), "--frame", "Time:0:100000,Amplitude:0:100",
                     "--table", "all", "--setup", QString::fromStdString(ini)});
            p.waitForFinished(60000);
            const QByteArray err = p.readAllStandardError();
            // Error output goes to the test log, so a failing run shows its reason there. It is
            // passed as an argument because a percent sign in it would otherwise be read as a
            // format.
            if (!err.isEmpty()) qWarning("%s", err.constData());
            return p.readAllStandardOutput();
        };
        const QByteArray original = stats(rig.File("setup.ini"));
        // Without this check two failed runs with empty output would count as equal.
        QVERIFY(original.contains("# "));
        QCOMPARE(stats(rig.File("saved.ini")), original);
    }

    void russianTexts() {
        // Has to come before Open, which builds the form with its texts.
        SetLanguageFile(kLangFileRussian);
        SetupRig rig;
        rig.Open();
        QVERIFY(rig.form->windowTitle().startsWith(QString::fromStdString(LangText("StrTestSetup"))));
        QCOMPARE(rig.Get<QLabel>("LabelClass1")->text(), QStringLiteral("Класс 1"));
        QCOMPARE(rig.Grid()->horizontalHeaderItem(1)->text(), QString::fromStdString(LangText("StrPressure")));
    }
};

}  // namespace ae::ui

// Supplies main with a QApplication. The moc file has to be included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(ae::ui::TestSetupFormTest)
#include "TestSetupFormTest.moc"
