// The converter window on real widgets, off-screen: fields, function keys, a whole run with
// its progress bar, error boxes, the options dialog and the settings written on close.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "ConverterFixtures.h"
#include "NextModal.h"
#include "converters/ui/TConverterWindow.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

using namespace ae;
using namespace ae::conv;
using namespace ae::test;

// Lets a QTest column hold a traits pointer. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(const ae::conv::ConverterTraits*)

namespace {

// The shared window with its file dialogs answered by the test.
class ScriptedWindow : public TConverterWindow {
public:
    using TConverterWindow::TConverterWindow;
    // An empty answer stands for a cancelled dialog. The counters tell a dialog that was not
    // opened from one that returned nothing.
    QString sourceAnswer, destAnswer;
    int sourceAsked = 0, destAsked = 0;

protected:
    QString AskSourcePath(const QString&) override { ++sourceAsked; return sourceAnswer; }
    QString AskDestPath(const QString&) override { ++destAsked; return destAnswer; }
};

// Finds a widget by object name at any depth below w. A missing or differently typed child ends
// the whole program through qFatal, so callers use the pointer without a check.
template <typename T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

QString LangCaption(const char* file, const char* section) {
    // What the language file holds for the window caption, through a throw-away window.
    QSettings ini(QString::fromStdString(ProgramFolder() + file), QSettings::IniFormat);
    // Reads the key straight from the INI file, so the expected caption does not depend on the
    // window code under test. A missing key gives an empty string.
    return ini.value(QStringLiteral("%1/Caption").arg(QString::fromLatin1(section))).toString();
}

void WriteSpartanSource(const std::string& path, int hits) {
    Bytes b = SpartanHeader(static_cast<std::uint32_t>(hits), "12/19/26 10:11:12", "Tank");
    // The header count and the number of records must agree. The seed is cut to 8 bits, so the
    // record contents repeat after 256 hits.
    for (int i = 0; i < hits; ++i) b.append(SpartanRecord(1, static_cast<std::uint8_t>(i)));
    WriteFile(path, b.v);
}

void WriteALineSource(const std::string& path, int hits) {
    Bytes b = ALineHeader("Vessel", 1000);
    for (int i = 0; i < hits; ++i) {
        // One hit per second on channel 0, which ALineHeader describes by default. 1000 << 5 is
        // 32000 and still fits the 16-bit field. Each record takes 34 bytes: 4 for type and
        // length, 30 of data.
        b.append(ALineRecord(5, {1000 + i, 0, 0, 100, 50, 0x0400, 10, 3, 0, 1000 << 5, 0}));
    }
    WriteFile(path, b.v);
}

}  // namespace

// Qt Test calls a name_data slot once to build the rows, then init, the test slot and cleanup for
// each row. Rows therefore share no settings, prompt or folder, but they do share the process,
// including the chosen language file.
class TConverterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        settings = std::make_unique<MemorySettingsStore>();
        prompt = std::make_unique<ScriptedPrompt>();
        dir = std::make_unique<TempDir>();
    }
    void cleanup() {
        // A check that fails early can leave a dialog open, which would block the next row.
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
        // The language file is chosen for the whole process, so a row that switched to Russian
        // must not pass that on to the next.
        SetLanguageFile(kLangFileEnglish);
    }

    void fieldsAndDefaults_data() {
        QTest::addColumn<const ConverterTraits*>("traits");
        QTest::newRow("Pelkor") << &kPelkorTraits;
        QTest::newRow("Tavrin") << &kTavrinTraits;
    }
    void fieldsAndDefaults() {
        QFETCH(const ConverterTraits*, traits);
        TConverterWindow w(*traits, *settings, *prompt);
        QCOMPARE(w.objectName(), QString::fromLatin1(traits->objectName));
        QCOMPARE(w.windowTitle(), QString::fromLatin1(traits->caption));
        // The caption built into the traits and the one in the English language file have to be
        // the same text; changing only one of them fails here.
        QCOMPARE(w.windowTitle(), LangCaption(kLangFileEnglish, traits->objectName));
        struct Field { const char* name; const char* text; int digits; };
        for (const Field& f : {Field{"MaskEditTH", "50", 2}, Field{"MaskEditGain", "23", 2},
                               Field{"MaskEditPDT", "200", 5}, Field{"MaskEditHDT", "400", 5},
                               Field{"MaskEditLOCK", "200", 5}}) {
            auto* e = Child<QLineEdit>(&w, f.name);
            QCOMPARE(e->text(), QString::fromLatin1(f.text));
            QCOMPARE(e->maxLength(), f.digits);
            // The default text may already fill the field, as 50 does with two digits, and then
            // typed keys would be refused.
            e->clear();
            QTest::keyClicks(e, QStringLiteral("a1-2.3456789"));  // digits only, up to the mask
            // The typed keys hold the digits 123456789, so a two-digit field ends with 12 and a
            // five-digit field with 12345.
            QCOMPARE(e->text(), QStringLiteral("123456789").left(f.digits));
        }
        auto* chan = Child<QLineEdit>(&w, "EditChan");
        QCOMPARE(chan->text(), QStringLiteral("1-64"));
        QVERIFY(!chan->isEnabled());
        QVERIFY(Child<QPushButton>(&w, "RunBtm")->isDefault());
        QCOMPARE(Child<QPushButton>(&w, "RunBtm")->text(), QStringLiteral("&Run (F9)"));
        QCOMPARE(Child<QProgressBar>(&w, "ProgressBar")->value(), 0);
        QVERIFY(Child<QLineEdit>(&w, "EditSource")->text().isEmpty());
        QVERIFY(Child<QLineEdit>(&w, "EditDest")->text().isEmpty());
        QCOMPARE(w.Language(), 0);
        QVERIFY(w.SaveOnExit());
    }

    void languageFilesKnowOnlyTheseControls() {
        // Every key of each window's section, in both files, names one of its components.
        TFPelkor pelkor(*settings, *prompt);
        TFTavrin tavrin(*settings, *prompt);
        TFOption options(0, true);
        ui::TAboutBox about(kPelkorTraits.about);
        for (QWidget* w : std::initializer_list<QWidget*>{&pelkor, &tavrin, &options, &about}) {
            // A form whose section is not found would have no unknown keys either, so the section
            // must be shown to have entries before the next check means anything.
            QVERIFY2(!ui::FormSection(w).empty(), qPrintable(w->objectName()));
            const QStringList unknown = ui::UnknownSectionKeys(w);
            QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(", "))));
        }
        QCOMPARE(options.windowTitle(), QStringLiteral("Options.."));
        QCOMPARE(Child<ui::TRadioGroup>(&options, "RadioGroupLang")->items(),
                 (QStringList{QStringLiteral("English"), QStringLiteral("Russian")}));
    }

    // Zero, a missing value and text that is not a number select English; a number other than 0,
    // such as 7, selects Russian.
    void languageFromSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        QTest::newRow("absent") << QString() << 0;
        QTest::newRow("English") << QStringLiteral("0") << 0;
        QTest::newRow("Russian") << QStringLiteral("1") << 1;
        QTest::newRow("any other value") << QStringLiteral("7") << 1;
        QTest::newRow("not a number") << QStringLiteral("x") << 0;
    }
    void languageFromSettings() {
        QFETCH(QString, stored);
        QFETCH(int, language);
        // A null string marks the row in which the key is not written at all, which an empty
        // stored value would not test.
        if (!stored.isNull()) {
            settings->WriteText(kTavrinTraits.settingsKey, kValueLanguage, stored.toStdString());
        }
        TFTavrin w(*settings, *prompt);
        QCOMPARE(w.Language(), language);
        const char* file = language == 0 ? kLangFileEnglish : kLangFileRussian;
        QCOMPARE(w.windowTitle(), LangCaption(file, "FTavrin"));
        // Constructing the window also switches the language file of the process, not just its own
        // texts.
        QVERIFY(QString::fromStdString(LanguageFilePath()).endsWith(QString::fromLatin1(file)));
    }

    void f9RunsToTheEnd_data() {
        QTest::addColumn<const ConverterTraits*>("traits");
        QTest::addColumn<QString>("sourceName");
        QTest::newRow("Pelkor") << &kPelkorTraits << QStringLiteral("run.aln");
        QTest::newRow("Tavrin") << &kTavrinTraits << QStringLiteral("run.dtt");
    }
    void f9RunsToTheEnd() {
        QFETCH(const ConverterTraits*, traits);
        QFETCH(QString, sourceName);
        // The count has to be high enough for the bar to report a position between start and end,
        // which the check on moved requires.
        constexpr int kHits = 5000;
        const std::string src = dir->File(sourceName.toStdString()), dst = dir->File("out.dta");
        if (traits->kind == ConverterKind::ALine) {
            WriteALineSource(src, kHits);
        } else {
            WriteSpartanSource(src, kHits);
        }
        TConverterWindow w(*traits, *settings, *prompt);
        Child<QLineEdit>(&w, "EditSource")->setText(QString::fromStdString(src));
        Child<QLineEdit>(&w, "EditDest")->setText(QString::fromStdString(dst));
        auto* bar = Child<QProgressBar>(&w, "ProgressBar");
        QSignalSpy values(bar, &QProgressBar::valueChanged);
        int maximum = 0;
        // The maximum is sampled during the run, at each change of the value, because the bar has
        // been reset by the time the key click returns.
        connect(bar, &QProgressBar::valueChanged, [&] { maximum = std::max(maximum, bar->maximum()); });

        // The key goes to an edit field, yet the window must act on it. The checks follow
        // directly, so the whole conversion has to finish inside this call.
        QTest::keyClick(Child<QLineEdit>(&w, "MaskEditTH"), Qt::Key_F9);  // seen by the window first

        QCOMPARE(prompt->shown.size(), std::size_t{1});
        QCOMPARE(prompt->shown[0].caption, LangText("ResultStr"));
        QCOMPARE(prompt->shown[0].text, LangText("StrConvSuccess"));
        QCOMPARE(prompt->shown[0].icon, PromptIcon::Information);
        // A-Line runs count record bytes (34 a hit), Spartan runs records.
        const int total = traits->kind == ConverterKind::ALine ? kHits * 34 : kHits;
        QCOMPARE(maximum, total);
        QVERIFY(values.size() > 2);
        bool moved = false;
        // One value strictly between 0 and the total is enough to show that the bar moved during
        // the run and did not just jump to its end.
        for (const auto& v : values) moved = moved || (v.at(0).toInt() > 0 && v.at(0).toInt() < total);
        QVERIFY(moved);
        // The last signal must be the reset to 0, after the box has reported success or before it;
        // the order of the two is not checked.
        QCOMPARE(values.last().at(0).toInt(), 0);
        QCOMPARE(bar->value(), 0);
        const auto ids = Ids(DispMessages(ReadFile(dst)));
        // Hits are the messages with ID 1, and each source record must give exactly one.
        QCOMPARE(std::count(ids.begin(), ids.end(), 1), kHits);
    }

    void errorsShowTheErrorBox_data() {
        QTest::addColumn<const ConverterTraits*>("traits");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("gain");
        QTest::addColumn<QString>("message");
        const QString src = QStringLiteral("in.dtt"), dst = QStringLiteral("out.dta");
        auto text = [](const char* key) { return QString::fromStdString(LangText(key)); };
        // This slot runs before init and before a window exists, and the expected texts are read
        // here. When the test is run alone, no earlier cleanup has chosen the English file either.
        SetLanguageFile(kLangFileEnglish);
        QTest::newRow("no source") << &kTavrinTraits << QString() << dst << "23" << text("SrcMustExist");
        QTest::newRow("no destination") << &kTavrinTraits << src << QString() << "23" << text("DstMustExist");
        QTest::newRow("missing source") << &kTavrinTraits << "gone.dtt" << dst << "23" << text("SrcNoExist");
        QTest::newRow("same names") << &kTavrinTraits << src << src << "23" << text("SrcDstHasEqualNames");
        QTest::newRow("wrong destination") << &kTavrinTraits << src << "out.txt" << "23" << text("DstMustHaveSpecExt");
        QTest::newRow("gain out of range") << &kTavrinTraits << src << dst << "0" << "Gain must be between 1 and 99";
        // An empty field is reported as not being an integer, with the empty text put into the
        // message, and does not fall back to the default gain.
        QTest::newRow("empty gain") << &kTavrinTraits << src << dst << "" << QString::fromStdString(LangFormat("StrNotInteger", ""));
        // The name passes as an A-Line source but the content is a Spartan file, so this row gets
        // past the name checks and fails on what the file holds.
        QTest::newRow("not an A-Line PCI file") << &kPelkorTraits << "in.aln" << dst << "23" << text("SrcNotALinePCI");
    }
    void errorsShowTheErrorBox() {
        QFETCH(const ConverterTraits*, traits);
        QFETCH(QString, source);
        QFETCH(QString, dest);
        QFETCH(QString, gain);
        QFETCH(QString, message);
        WriteSpartanSource(dir->File("in.dtt"), 3);
        WriteSpartanSource(dir->File("in.aln"), 3);  // a Spartan 3000 file under an A-Line name
        auto path = [this](const QString& name) {
            // An empty name must stay empty; joined to the folder it would turn into a path and
            // the rows for a missing name would test something else.
            return name.isEmpty() ? QString() : QString::fromStdString(dir->File(name.toStdString()));
        };
        TConverterWindow w(*traits, *settings, *prompt);
        Child<QLineEdit>(&w, "EditSource")->setText(path(source));
        Child<QLineEdit>(&w, "EditDest")->setText(path(dest));
        Child<QLineEdit>(&w, "MaskEditGain")->setText(gain);
        QTest::mouseClick(Child<QPushButton>(&w, "RunBtm"), Qt::LeftButton);
        // Exactly one box: a run stops at its first error and does not report success afterwards.
        QCOMPARE(prompt->shown.size(), std::size_t{1});
        QCOMPARE(prompt->shown[0].caption, LangText("ErrorStr"));
        QCOMPARE(QString::fromStdString(prompt->shown[0].text), message);
        QCOMPARE(prompt->shown[0].icon, PromptIcon::Error);
        // A failed run must leave no destination file behind, also when the fault lies in the
        // content of the source.
        QVERIFY(!std::filesystem::exists(dir->File("out.dta")));
        QCOMPARE(Child<QProgressBar>(&w, "ProgressBar")->value(), 0);
    }

    void functionKeysOpenTheirDialogs() {
        ScriptedWindow w(kTavrinTraits, *settings, *prompt);
        // These files need not exist, since choosing a path only fills the field and nothing is
        // converted here.
        w.sourceAnswer = QStringLiteral("/data/a.dtt");
        w.destAnswer = QStringLiteral("/data/b.dta");
        auto* edit = Child<QLineEdit>(&w, "EditSource");
        QTest::keyClick(edit, Qt::Key_F2);
        QTest::keyClick(edit, Qt::Key_F3);
        QCOMPARE(w.sourceAsked, 1);
        QCOMPARE(w.destAsked, 1);
        QCOMPARE(edit->text(), w.sourceAnswer);
        QCOMPARE(Child<QLineEdit>(&w, "EditDest")->text(), w.destAnswer);
        w.sourceAnswer.clear();  // a cancelled dialog keeps the field
        QTest::mouseClick(Child<QPushButton>(&w, "BitBtnSrc"), Qt::LeftButton);
        // The button must open the same dialog as F2, so the count goes from 1 to 2 while the
        // field keeps its text.
        QCOMPARE(w.sourceAsked, 2);
        QCOMPARE(edit->text(), QStringLiteral("/data/a.dtt"));

        QString about;
        // The handler has to be set before the key is sent, because a modal box holds keyClick
        // until it is closed. The handler closes it with ButtonOK, and about is filled once the
        // call returns.
        OnNextModal([&](QWidget* m) {
            about = m->objectName() + '|' + Child<QLabel>(m, "ProgramName")->text();
            QTest::mouseClick(Child<QPushButton>(m, "ButtonOK"), Qt::LeftButton);
        });
        QTest::keyClick(edit, Qt::Key_F1);
        QCOMPARE(about, QStringLiteral("ConvAboutBox|Spartan 3000 to DiSP Data Converter"));
    }

    void optionsDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("Cancel keeps everything") << false;
        QTest::newRow("OK takes Russian") << true;
    }
    void optionsDialog() {
        QFETCH(bool, accept);
        TFPelkor w(*settings, *prompt);
        // The dialog's state is stored in flags and checked after it has closed: a failing QVERIFY
        // only returns from the function it stands in, which inside the handler would be the
        // lambda, leaving the dialog open.
        bool shownEnglish = false, shownSave = false;
        OnNextModal([&](QWidget* m) {
            shownEnglish = Child<ui::TRadioGroup>(m, "RadioGroupLang")->itemIndex() == 0;
            shownSave = Child<QCheckBox>(m, "CheckBoxSave")->isChecked();
            // Both rows change both controls and differ only in the button, so the Cancel row
            // shows that the changes are dropped.
            Child<ui::TRadioGroup>(m, "RadioGroupLang")->setItemIndex(1);
            Child<QCheckBox>(m, "CheckBoxSave")->setChecked(false);
            QTest::mouseClick(Child<QPushButton>(m, accept ? "ButtonOK" : "ButtonCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(&w, "BitBtnOptions"), Qt::LeftButton);
        QVERIFY(shownEnglish);
        QVERIFY(shownSave);
        QCOMPARE(w.Language(), accept ? 1 : 0);
        // OK takes over the cleared box, so saving is off; Cancel leaves it on.
        QCOMPARE(w.SaveOnExit(), !accept);
        const char* file = accept ? kLangFileRussian : kLangFileEnglish;
        QCOMPARE(w.windowTitle(), LangCaption(file, "FPelkor"));
        QVERIFY(QString::fromStdString(LanguageFilePath()).endsWith(QString::fromLatin1(file)));
        QVERIFY(settings->writes.empty());  // nothing is stored before the window closes
    }

    void closeWritesSettingsOnlyWhenAsked_data() {
        QTest::addColumn<bool>("clearSave");
        QTest::addColumn<int>("writes");
        QTest::newRow("save on exit") << false << 2;
        QTest::newRow("save on exit cleared") << true << 0;
    }
    void closeWritesSettingsOnlyWhenAsked() {
        QFETCH(bool, clearSave);
        QFETCH(int, writes);
        settings->WriteInteger(kPelkorTraits.settingsKey, kValueLanguage, 1);
        // The stored language stays, only the log of writes is emptied, so the count below holds
        // just what the window writes.
        settings->writes.clear();
        {
            // The window is destroyed at the end of this scope, so a write made during its
            // destruction is counted as well.
            TFPelkor w(*settings, *prompt);
            // Without this the window would be invisible from the start and the check after the
            // click on BitBtnClose would prove nothing.
            w.show();
            if (clearSave) {
                OnNextModal([](QWidget* m) {
                    Child<QCheckBox>(m, "CheckBoxSave")->setChecked(false);
                    QTest::mouseClick(Child<QPushButton>(m, "ButtonOK"), Qt::LeftButton);
                });
                QTest::mouseClick(Child<QPushButton>(&w, "BitBtnOptions"), Qt::LeftButton);
            }
            QTest::mouseClick(Child<QPushButton>(&w, "BitBtnClose"), Qt::LeftButton);
            QVERIFY(!w.isVisible());
        }
        QCOMPARE(static_cast<int>(settings->writes.size()), writes);
        if (writes) {
            // The language is written before the save flag, and both are stored as the text 1.
            QCOMPARE(settings->writes[0], (std::pair<std::string, std::string>{kValueLanguage, "1"}));
            QCOMPARE(settings->writes[1], (std::pair<std::string, std::string>{kValueSaveConfig, "1"}));
        }
        // With the box cleared nothing was written, not even the cleared flag, so the next window
        // starts from the default. The language is 1 in both rows because it was stored before the
        // first window opened.
        TFPelkor next(*settings, *prompt);  // the next start finds save-on-exit set again
        QVERIFY(next.SaveOnExit());
        QCOMPARE(next.Language(), 1);
    }

private:
    std::unique_ptr<MemorySettingsStore> settings;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<TempDir> dir;
};

// Creates the QApplication that the widgets need. The class has Q_OBJECT inside a .cpp file, so
// its generated moc code must be included after it.
QTEST_MAIN(TConverterWindowTest)
#include "TConverterWindowTest.moc"
