// The analysis program's viewers and small dialogs on real widgets.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "NamedChild.h"
#include <QTextBlock>
#include <QTextEdit>

#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/DialogValues.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/VeltisAbout.h"
#include "shell/ui/TFLastChanges.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TTimeMarkForm.h"
#include "shell/ui/TZoomParamForm.h"

namespace ae::ui {

using test::Child;

// The dialogs are driven by events and never run with exec(). ScriptedPrompt collects messages in
// its shown list, so a refusal can be read without a message box blocking the test. In each test
// the options and the prompt are declared before the dialog that uses them and so outlive it.
class SmallDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SetLanguageFile(kLangFileEnglish); }

    void zoomNumbers_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("focused");  // the edit named in the refusal
        QTest::addColumn<QString>("message");
        QTest::newRow("range") << "2" << "10" << true << "" << "";
        QTest::newRow("equal times") << "100" << "100" << true << "" << "";
        QTest::newRow("minimum not a number") << "1x" << "10" << false << "EditMin"
                                              << "'1x' is not a valid integer value.";
        QTest::newRow("maximum empty") << "3" << "" << false << "EditMax" << "'' is not a valid integer value.";
        // -5 is a valid integer, so it passes the conversion and is refused by the range check
        // with a different message.
        QTest::newRow("negative") << "-5" << "10" << false << "EditMin" << "The time must not be negative.";
        // Both numbers are valid on their own here; the focus is expected on the minimum.
        QTest::newRow("minimum above maximum") << "10" << "2" << false << "EditMin"
                                               << "The minimum time must not be greater than the maximum time.";
    }
    // Both numbers are read before anything changes; a refusal keeps the dialog open.
    void zoomNumbers() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accepted);
        QFETCH(QString, focused);
        QFETCH(QString, message);
        AOptions o;
        // One range is already on the stack, so an accepted zoom makes two entries and a refused
        // one leaves one. The edits still start empty and do not show this range.
        o.PushZoom({0, 40});
        ScriptedPrompt prompt;
        TZoomParamForm form(o, prompt);
        QVERIFY(form.MinimumEdit()->text().isEmpty() && form.MaximumEdit()->text().isEmpty());
        form.show();
        // Only an active window has a focus widget. Without this wait QApplication::focusWidget()
        // could be null when the refusal is checked.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.MinimumEdit()->setText(from);
        form.MaximumEdit()->setText(to);
        QTest::mouseClick(Child<QPushButton>(&form, "ButtonOK"), Qt::LeftButton);
        if (accepted) {
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(prompt.shown.empty());
            QVERIFY(o.timeWindowOn);
            QCOMPARE(o.zoomStack.size(), std::size_t(2));
            QCOMPARE(o.timeFrom, from.toInt());
            // Equal times would give an empty window, so the end moves up by one: 100 to 100
            // becomes 100 to 101, while 2 to 10 stays as typed.
            QCOMPARE(o.timeTo, from == to ? to.toInt() + 1 : to.toInt());
            // The top of the stack and the timeFrom and timeTo fields describe the same window and
            // have to agree.
            QCOMPARE(o.ZoomTop(), (ZoomRange{o.timeFrom, o.timeTo}));
        } else {
            QVERIFY(form.isVisible());
            QCOMPARE(prompt.shown.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(prompt.shown[0].text), message);
            QCOMPARE(QString::fromStdString(prompt.shown[0].caption), QStringLiteral("Error"));
            QCOMPARE(QApplication::focusWidget()->objectName(), focused);
            QVERIFY(!o.timeWindowOn);
            QCOMPARE(o.zoomStack.size(), std::size_t(1));
        }
    }

    void zoomCancelChangesNothing() {
        AOptions o;
        ScriptedPrompt prompt;
        TZoomParamForm form(o, prompt);
        // These numbers would be accepted with OK, so it is the Cancel button alone that keeps
        // them out of the options.
        form.MinimumEdit()->setText("1");
        form.MaximumEdit()->setText("2");
        QTest::mouseClick(Child<QPushButton>(&form, "ButtonCancel"), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!o.timeWindowOn && o.zoomStack.empty());
    }

    // Filled from the options; OK stores the choice, and the image follows mm × DPI / 25.
    void copySize() {
        AOptions o;
        o.prnWidth = 120;
        o.prnHeight = 90;
        // 150 is not among the offered resolutions. OK stores the preselected one, so prnDPI is
        // 200 afterwards although the group was never touched.
        o.prnDPI = 150;
        TTimeMarkForm form(o, QStringLiteral("Amplitude vs Time"));
        QCOMPARE(Child<QLabel>(&form, "LabelDiagram")->text(), QStringLiteral("Diagramma:"));
        QCOMPARE(form.PlotTitle(), QStringLiteral("Amplitude vs Time"));
        QCOMPARE(form.WidthEdit()->value(), 120);
        QCOMPARE(form.HeightEdit()->value(), 90);
        QCOMPARE(form.DpiGroup()->itemIndex(), 1);  // 150 preselects "200"
        QCOMPARE(form.DpiGroup()->items(), (QStringList{"100", "200", "300"}));
        QCOMPARE(form.WidthEdit()->minimum(), 30);
        QCOMPARE(form.WidthEdit()->maximum(), 300);

        // Typing goes through the inner line edit so that the spin box filters the keys as it does
        // for a user. The old 120 is selected first and gets replaced; the x is dropped, and 1x00
        // becomes 100.
        auto* widthText = form.WidthEdit()->findChild<QLineEdit*>();
        widthText->selectAll();
        QTest::keyClicks(widthText, "1x00");  // digits only
        form.HeightEdit()->setValue(50);
        QTest::mouseClick(Child<QPushButton>(&form, "ButtonOK"), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(o.prnWidth, 100);
        QCOMPARE(o.prnHeight, 50);
        QCOMPARE(o.prnDPI, 200);
        // 100 mm at 200 DPI gives 100 × 200 / 25 = 800 pixels, and 50 mm gives 400.
        QCOMPARE(QSize(ClipboardPixels(o.prnWidth, o.prnDPI), ClipboardPixels(o.prnHeight, o.prnDPI)),
                 QSize(800, 400));
    }

    void copySizeLimitsAndCancel() {
        AOptions o;
        o.prnWidth = 10;    // below the range in the registry
        o.prnHeight = 900;  // above it
        o.prnDPI = 300;
        TTimeMarkForm form(o, QString());
        // The spin boxes pull the values into 30 to 300 for display only. After Cancel the options
        // still hold 10 and 900, and the DPI stays 300 although the first item was chosen.
        QCOMPARE(form.WidthEdit()->value(), 30);
        QCOMPARE(form.HeightEdit()->value(), 300);
        QCOMPARE(form.DpiGroup()->itemIndex(), 2);
        form.DpiGroup()->setItemIndex(0);
        QTest::mouseClick(Child<QPushButton>(&form, "ButtonCancel"), Qt::LeftButton);
        QCOMPARE(o.prnWidth, 10);
        QCOMPARE(o.prnHeight, 900);
        QCOMPARE(o.prnDPI, 300);
    }

    // Product line, program name, the build's four-part version and the system's memory load.
    void aboutBox() {
        TAboutBox box(kVeltisAboutBox);
        QCOMPARE(box.windowTitle(), QStringLiteral("About..."));
        QCOMPARE(Child<QLabel>(&box, "LabelCopyright")->text(), QStringLiteral("AE Lumetra for  Windows "));
        QCOMPARE(Child<QLabel>(&box, "ProgramName")->text(), QStringLiteral("Veltis"));
        // Version and memory load differ between builds and machines, so only their form is
        // checked: four numbers joined by dots, and one to three digits before the percent sign.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(Child<QLabel>(&box, "Version")->text())
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,3} %$")).match(Child<QLabel>(&box, "MemoryUsed")->text()).hasMatch());
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        // QDialog answers Escape by rejecting, which hides the box.
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }

    void protocolView() {
        AProtocol protocol;
        protocol.AddLineAt(0, "VLT launched");
        protocol.AddLineAt(0, "Data loaded\t/data/a.dta");
        TFLastChanges view;
        view.ShowProtocol(protocol.lines);
        QCOMPARE(view.windowTitle(), QStringLiteral("Protocol view"));
        QCOMPARE(view.Text(), QString::fromStdString(protocol.lines[0] + "\n" + protocol.lines[1]));
        // One tab is part of the second text added above; the other two come from AddLineAt, which
        // builds the lines. The view has to keep them all.
        QVERIFY(view.Text().count(QLatin1Char('\t')) == 3);
        QVERIFY(view.StatusText().isEmpty());
        QVERIFY(view.View()->isReadOnly());
    }

    void lastChanges() {
        QTemporaryDir dir;
        // The slash at the end matters, because the file name is appended directly.
        const std::string folder = dir.path().toStdString() + "/";
        ScriptedPrompt prompt;
        const std::string path = folder + kLastChangesFileName;
        // The file does not exist yet, so no view is made and the caller gets null, after exactly
        // one error that names the full path.
        QVERIFY(!MakeLastChangesView(nullptr, prompt, path));
        QCOMPARE(prompt.shown.size(), std::size_t(1));
        QCOMPARE(prompt.shown[0].text, "File '" + folder + "techinfo.rtf' does not exist.");
        QCOMPARE(prompt.shown[0].caption, std::string("Error"));
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Error);

        QFile f(QString::fromStdString(folder + "techinfo.rtf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The braces end the bold run after the first paragraph. The escaped bytes are read in
        // code page 1251 and must come out as the Russian word expected below; \par becomes a line
        // break and \tab a tab.
        f.write("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}{\\b Changes\\par}\\tab \\'cd\\'ee\\'e2\\'ee\\'e5}");
        f.close();
        // The first call left its error in the list, which has to go before the second call can be
        // checked for silence.
        prompt.shown.clear();
        auto view = MakeLastChangesView(nullptr, prompt, path);
        QVERIFY(view);
        QVERIFY(prompt.shown.empty());
        QCOMPARE(view->Text(), QStringLiteral("Changes\n\tНовое"));
        QCOMPARE(view->StatusText(), QString::fromStdString(folder + "techinfo.rtf"));
        // The first block is the bold heading. The block after it must not be bold, which shows
        // that the format ends with its RTF group.
        const QTextBlock first = view->View()->document()->firstBlock();
        QCOMPARE(first.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(first.next().begin().fragment().charFormat().fontWeight() != int(QFont::Bold));
    }

    // The document the build places beside the programs.
    void shippedLastChanges() {
        ScriptedPrompt prompt;
        // This reads the file from the program's own folder, so the test fails if the document has
        // not been placed there.
        auto view = MakeLastChangesView(nullptr, prompt, ProgramFolder() + kLastChangesFileName);
        QVERIFY(view);
        QVERIFY(view->Text().contains(QStringLiteral("AE Lumetra")));
    }

    // Every key of the windows' sections in both files names one of their controls.
    void languageKeysNameControls() {
        AOptions o;
        ScriptedPrompt prompt;
        TZoomParamForm zoom(o, prompt);
        TTimeMarkForm copy(o, QString());
        TAboutBox about(kVeltisAboutBox);
        TFLastChanges view;
        // The list type is spelled out because the four pointers have different types. A further
        // window is covered only once it is added here.
        for (QWidget* w : std::initializer_list<QWidget*>{&zoom, &copy, &about, &view})
            QCOMPARE(UnknownSectionKeys(w), QStringList());
    }

    void russianTexts() {
        // Each window below is built after the switch, as the captions come from the file that is
        // current at that time.
        SetLanguageFile(kLangFileRussian);
        AOptions o;
        ScriptedPrompt prompt;
        TZoomParamForm zoom(o, prompt);
        QCOMPARE(zoom.windowTitle(), QStringLiteral("Масштаб.."));
        QCOMPARE(Child<QLabel>(&zoom, "LabelMin")->text(), QStringLiteral("Минимальное время, с"));
        // Translating the form must leave the edits empty and not fill them with text.
        QVERIFY(zoom.MinimumEdit()->text().isEmpty());
        TTimeMarkForm copy(o, QStringLiteral("T"));
        QCOMPARE(Child<QLabel>(&copy, "LabelWidth")->text(), QStringLiteral("Ширина (мм):"));
        QCOMPARE(copy.DpiGroup()->itemIndex(), 1);
        TAboutBox about(kVeltisAboutBox);
        QCOMPARE(Child<QLabel>(&about, "LabelCopyright")->text(), QStringLiteral("AE Lumetra для Windows"));
        TFLastChanges view;
        // An empty protocol is valid input, and the window still gets its title.
        view.ShowProtocol({});
        QCOMPARE(view.windowTitle(), QStringLiteral("Просмотр протокола"));
    }
};

}  // namespace ae::ui

QTEST_MAIN(ae::ui::SmallDialogsTest)
#include "SmallDialogsTest.moc"
