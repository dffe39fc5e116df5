// The options dialog on the real widgets.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "NamedChild.h"

#include "shell/AOptions.h"
#include "shell/LangText.h"
#include "shell/NumberText.h"
#include "shell/ScriptedPrompt.h"
#include "shell/SettingsStore.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TOptionsForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::ui {

namespace {

using test::Child;

// Holds what the dialog works on, plus the dialog itself. The form is given the addresses of the
// conv elements and uses options, store and prompt, so it is declared last: members are destroyed
// in reverse order, and the form goes before the things it works on.
struct OptionsRig {
    AOptions options;
    double conv[4] = {0.1 + 0.2, -1.5, 4.0, 1.0 / 3.0};  // none of them survives 15 digits and back
    MemorySettingsStore store;
    ScriptedPrompt prompt;
    std::unique_ptr<TOptionsForm> form;

    // Builds the dialog from the options as they are at this moment, so a test that wants other
    // starting values sets them before calling this. Click() and Get() look for children of the
    // form and need Open() first. The returned reference lasts until the next Open() or the end of
    // the rig.
    TOptionsForm& Open() {
        form = std::make_unique<TOptionsForm>(options, OptionsParametric{&conv[0], &conv[1], &conv[2], &conv[3]},
                                              store, prompt);
        return *form;
    }
    // Sends a real press and release to the named button, so its handler has run by the time this
    // returns. No exec() is needed, and the form's result() can be read right after.
    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(form.get(), button), Qt::LeftButton); }
    template <typename T>
    T* Get(const char* name) { return Child<T>(form.get(), name); }
    // Keeps the names in the order they were written, repeats included, so a test can compare the
    // whole sequence and not just the final contents.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& [name, value] : store.writes) names.push_back(name);
        return names;
    }
};

}  // namespace

class OptionsFormTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The language file is state
    // shared by the whole program, and some tests switch it to Russian; without this reset the
    // later ones would compare English texts with Russian captions.
    void init() { SetLanguageFile(kLangFileEnglish); }

    void controlsShowTheCurrentOptions() {
        OptionsRig rig;
        AOptions& o = rig.options;
        o.startUpGraph = 0;
        o.language = 1;
        o.colorScheme = 1;
        // The setter is used and not the plain field because halfPointSize has to follow
        // pointSize.
        o.SetPointSize(7);
        o.writeProtocol = true;
        o.showGrid = true;
        o.timeAxisFromFile = false;
        o.showParamData = false;
        o.saveConfig = false;
        rig.Open();
        QCOMPARE(rig.form->windowTitle(), QStringLiteral("Options.."));
        QCOMPARE(rig.Get<TRadioGroup>("RadioGroupStartup")->itemIndex(), 0);
        QCOMPARE(rig.Get<TRadioGroup>("RadioGroupLanguage")->itemIndex(), 1);
        QCOMPARE(rig.Get<TRadioGroup>("RadioGroupScheme")->itemIndex(), 1);
        QCOMPARE(rig.Get<QSpinBox>("EditPointSize")->value(), 7);
        QCOMPARE(rig.Get<QSpinBox>("EditPointSize")->maximum(), 10);
        QVERIFY(rig.Get<QCheckBox>("CheckBoxProtocol")->isChecked());
        QVERIFY(rig.Get<QCheckBox>("CheckBoxGrid")->isChecked());
        QVERIFY(!rig.Get<QCheckBox>("CheckBoxTimeAxis")->isChecked());
        QVERIFY(!rig.Get<QCheckBox>("CheckBoxParametric")->isChecked());
        QVERIFY(!rig.Get<QCheckBox>("CheckBoxSaveOptions")->isChecked());
        // The expected text is formatted with the user's own separator, so the check holds on
        // systems that write -1,5 as well as on those that write -1.5. EditShiftV shows conv[1].
        QCOMPARE(rig.Get<QLineEdit>("EditShiftV")->text(), QString::fromStdString(FormatSetupFloat(-1.5, UserDecimalSeparator())));
        // The form is never shown here, so isVisible() would be false for every child. isHidden()
        // is true only for a widget that is itself hidden.
        QVERIFY(rig.Get<QWidget>("GroupSysConv")->isHidden() && rig.Get<QWidget>("GroupRealConv")->isHidden());
        auto* tabs = rig.Get<QTabWidget>("PageControl1");
        QCOMPARE(tabs->tabText(0), QStringLiteral("    View    "));
        QCOMPARE(tabs->tabText(1), QStringLiteral("    Data    "));
        QCOMPARE(UnknownSectionKeys(rig.form.get()), QStringList());
    }

    // Every control changed: the options take them and are written in their order, SaveConfig
    // last; the untouched conversion numbers come back bit for bit; the language file follows.
    void okAppliesEveryControlAndWrites() {
        OptionsRig rig;
        // The form writes accepted numbers back through the addresses it was given, so the old
        // values have to be copied before it opens.
        const double before[4] = {rig.conv[0], rig.conv[1], rig.conv[2], rig.conv[3]};
        rig.Open();
        rig.Get<TRadioGroup>("RadioGroupStartup")->setItemIndex(1);
        rig.Get<TRadioGroup>("RadioGroupLanguage")->setItemIndex(1);
        rig.Get<TRadioGroup>("RadioGroupScheme")->setItemIndex(0);
        rig.Get<QSpinBox>("EditPointSize")->setValue(5);
        // These boxes are flipped from their default state, two off and two on, which is why two
        // end up true and two false below. CheckBoxSaveOptions is left alone and stays on, so the
        // full set of options gets written.
        for (const char* box : {"CheckBoxProtocol", "CheckBoxGrid", "CheckBoxTimeAxis", "CheckBoxParametric"})
            rig.Get<QCheckBox>(box)->toggle();
        // EditShiftP belongs to conv[3]. The comma must be taken as a decimal separator, giving
        // 2.5, which is why the loop below compares just the first three numbers.
        rig.Get<QLineEdit>("EditShiftP")->setText("2,5");
        rig.Click("ButtonOK");
        QCOMPARE(rig.form->result(), int(QDialog::Accepted));
        QVERIFY(rig.prompt.shown.empty());
        const AOptions& o = rig.options;
        QCOMPARE(o.startUpGraph, 1);
        QCOMPARE(o.language, 1);
        QCOMPARE(o.colorScheme, 0);
        QCOMPARE(o.pointSize, 5);
        // Half of 5 is kept as the whole number 2.
        QCOMPARE(o.halfPointSize, 2);
        QVERIFY(o.writeProtocol && o.showGrid && !o.timeAxisFromFile && !o.showParamData && o.saveConfig);
        for (int i = 0; i < 3; ++i) QCOMPARE(rig.conv[i], before[i]);
        QCOMPARE(rig.conv[3], 2.5);
        QVERIFY(rig.form->LanguageChanged());
        QVERIFY(QString::fromStdString(LanguageFilePath()).endsWith(QLatin1String(kLangFileRussian)));

        // The expected order comes from running WriteOptions on the accepted options into an empty
        // store, so a new option needs no change here. Beyond that order, the test pins SaveConfig
        // as the last name and one stored value.
        MemorySettingsStore expected;
        o.WriteOptions(expected);
        std::vector<std::string> order;
        for (const auto& [name, value] : expected.writes) order.push_back(name);
        QCOMPARE(rig.Written(), order);
        QCOMPARE(rig.Written().back(), std::string("SaveConfig"));
        QCOMPARE(*rig.store.ReadText(kVeltisSettingsKey, "PointSize"), std::string("5"));
    }

    // Unticking the box limits what is stored, not what is applied: the point size of 9 still
    // reaches the options in memory, while the store receives SaveConfig alone. The language was
    // not touched, so LanguageChanged() stays false.
    void withoutSaveOnExitOnlySaveConfigIsWritten() {
        OptionsRig rig;
        rig.Open();
        rig.Get<QCheckBox>("CheckBoxSaveOptions")->setChecked(false);
        rig.Get<QSpinBox>("EditPointSize")->setValue(9);
        rig.Click("ButtonOK");
        QCOMPARE(rig.Written(), std::vector<std::string>{"SaveConfig"});
        QCOMPARE(rig.options.pointSize, 9);
        QVERIFY(!rig.form->LanguageChanged());
    }

    void cancelChangesNothing() {
        OptionsRig rig;
        rig.Open();
        rig.Get<TRadioGroup>("RadioGroupScheme")->setItemIndex(0);
        rig.Get<QSpinBox>("EditPointSize")->setValue(8);
        rig.Click("ButtonCancel");
        // 3 and 2 are the defaults. The edits above chose 0 and 8, so a change that slipped
        // through would be seen.
        QCOMPARE(rig.options.colorScheme, 3);
        QCOMPARE(rig.options.pointSize, 2);
        QVERIFY(rig.store.writes.empty());
    }

    // Each row runs badFieldChangesNothing() once. The expected message starts with the name of
    // the field, followed by the reason.
    void badFieldChangesNothing_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("point size empty") << QByteArray("EditPointSize") << ""
                                          << "Point size: '' is not a valid integer value.";
        QTest::newRow("divisor not a number") << QByteArray("EditDivV") << "x" << "DivV: 'x' is not a valid floating point value.";
        QTest::newRow("divisor zero") << QByteArray("EditDivP") << "0" << "DivP: The divisor must not be 0.";
    }
    // A field that does not convert is told once and nothing is applied or written.
    void badFieldChangesNothing() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        OptionsRig rig;
        rig.Open();
        // Two valid changes go in beside the bad field. If the form applied controls one by one
        // before checking them all, the protocol flag or the language would show it below.
        rig.Get<QCheckBox>("CheckBoxProtocol")->setChecked(true);
        rig.Get<TRadioGroup>("RadioGroupLanguage")->setItemIndex(1);
        // The point size is a spin box, and setValue() cannot leave it empty, so the text is put
        // into its inner line edit. For the divisors findChild() returns null, and the plain line
        // edit is used.
        if (auto* spin = rig.form->findChild<QSpinBox*>(QString::fromLatin1(field))) {
            spin->findChild<QLineEdit*>()->setText(text);
        } else {
            rig.Get<QLineEdit>(field.constData())->setText(text);
        }
        rig.Click("ButtonOK");
        QCOMPARE(rig.prompt.shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(rig.prompt.shown[0].text), message);
        QVERIFY(rig.form->result() != QDialog::Accepted);
        QVERIFY(!rig.options.writeProtocol);
        QCOMPARE(rig.options.language, 0);
        QVERIFY(rig.store.writes.empty());
        QVERIFY(QString::fromStdString(LanguageFilePath()).endsWith(QLatin1String(kLangFileEnglish)));
    }

    void russianTexts() {
        // The language has to be set before the form is built, because its captions are taken from
        // the current file. The scheme index checked below is still the default 3, so translating
        // the items must not lose the selection.
        SetLanguageFile(kLangFileRussian);
        OptionsRig rig;
        rig.Open();
        QCOMPARE(rig.form->windowTitle(), QStringLiteral("Настройки.."));
        QCOMPARE(rig.Get<TRadioGroup>("RadioGroupLanguage")->items(), (QStringList{"Английский", "Русский"}));
        QCOMPARE(rig.Get<TRadioGroup>("RadioGroupScheme")->itemIndex(), 3);
        QCOMPARE(rig.Get<QTabWidget>("PageControl1")->tabText(1), QStringLiteral("    Данные    "));
    }
};

}  // namespace ae::ui

// Widgets need a QApplication, which this macro creates before running the tests. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ae::ui::OptionsFormTest)

#include "OptionsFormTest.moc"
