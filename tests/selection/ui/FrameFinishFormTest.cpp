/*
 * Drives the dialog that asks what to do when one frame too many is drawn, by clicking its real
 * buttons. It checks the texts in English and Russian, the initial state, the item number handed
 * back for each choice, and what FinishFrame does when the dialog is closed without OK. Because
 * the dialog blocks its caller, a test queues the answer with AnswerNextDialog first and only then
 * makes the call that opens it.
 */
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "selection/SelectionCommands.h"
#include "selection/ui/TFrameFinishForm.h"
#include "shell/AProtocol.h"
#include "shell/ScriptedPrompt.h"
#include "shell/LangText.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

using namespace ae;
using namespace ae::ui;

namespace {

// Answers the next modal dialog: picks an item and presses OK, or closes it (item -1).
void AnswerNextDialog(int item) {
    // The timer fires once an event loop runs, which here is the dialog's own modal loop. Queued
    // after the dialog had opened, the answer would never be reached.
    QTimer::singleShot(0, [item] {
        auto* form = qobject_cast<TFrameFinishForm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        if (item < 0) {
            form->reject();
            return;
        }
        // The item number is used as an index, so the buttons must have been created in the order
        // of the items.
        auto buttons = form->radioGroup()->findChildren<QRadioButton*>();
        QVERIFY(item < buttons.size());
        // The click goes near the left edge, onto the radio indicator. The middle of a wide button
        // may lie beyond its text, where a radio button does not react.
        QTest::mouseClick(buttons[item], Qt::LeftButton, {}, QPoint(6, buttons[item]->height() / 2));
        QTest::mouseClick(form->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
}

// Maps pixels to values one to one, so the bounds of a frame can be read straight from the
// rectangle: left edge 7 gives xMin 7.0.
class ZeroPlot final : public TFramePlot {
public:
    std::uint32_t FrameXParam() const override { return kParTime; }
    std::uint32_t FrameYParam() const override { return kParAmplitude; }
    std::string FrameXName() const override { return "Time"; }
    std::string FrameYName() const override { return "Amplitude"; }
    double FrameXValueAt(std::int32_t px) const override { return px; }
    double FrameYValueAt(std::int32_t py) const override { return py; }
};

}  // namespace

class FrameFinishFormTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function. The language setting is global, so without the
    // reset the Russian test would leave its language to those after it.
    void init() { SetLanguageFile(kLangFileEnglish); }

    void bothLanguageFilesNameOnlyItsControls() {
        TFrameFinishForm form;
        QCOMPARE(UnknownSectionKeys(&form), QStringList{});
        QCOMPARE(FormSection(&form), std::string("FrameFinishForm"));
    }

    void translatesToRussian() {
        SetLanguageFile(kLangFileRussian);
        TFrameFinishForm form;
        QCOMPARE(form.windowTitle(), QString::fromUtf8("Предупреждение"));
        auto* group = form.findChild<TRadioGroup*>("RadioGroup1");
        QCOMPARE(group->count(), 4);
        QCOMPARE(group->items().at(1), QString::fromUtf8("Не добавлять новую рамку"));
        QCOMPARE(group->itemIndex(), 0);
    }

    void showsItsTexts() {
        TFrameFinishForm form;
        QCOMPARE(form.windowTitle(), QString("Warning"));
        // Texts are compared exactly, including the outer spaces and the spelling, so they change
        // only together with the form.
        QCOMPARE(form.findChild<QLabel*>("Label1")->text(),
                 QString("The allowable amount of Frames is exceeded. "));
        auto* group = form.findChild<TRadioGroup*>("RadioGroup1");
        QVERIFY(group);
        QCOMPARE(group->title(), QString(" Choose one of the folowing: "));
        QCOMPARE(group->items(), (QStringList{"Delete all Frames, except new one", "Ignore new Frame",
                                              "Groop existing Frames with \"AND\", add new Frame",
                                              "Groop existing Frames with \"OR\", add new Frame"}));
        QCOMPARE(group->itemIndex(), 0);
        QVERIFY(form.findChild<QPushButton*>("OKButton")->isDefault());
        // Before OK is pressed the choice is -1, although item 0 is already selected.
        QCOMPARE(form.choice(), -1);
    }

    void handsBackTheChosenItem_data() {
        // QtTest runs the slot of the same name once for each row added here.
        QTest::addColumn<int>("item");
        QTest::newRow("delete all") << 0;
        QTest::newRow("ignore") << 1;
        QTest::newRow("group AND") << 2;
        QTest::newRow("group OR") << 3;
        QTest::newRow("closed") << -1;
    }
    void handsBackTheChosenItem() {
        QFETCH(int, item);
        AnswerNextDialog(item);
        QStringList items;
        for (const auto& s : FrameFinishItems()) items << QString::fromStdString(s);
        QCOMPARE(ShowFrameFinishForm(nullptr, "Warning", items, 0), item);
    }

    void ninthFrameClosedWithoutOkIsIgnored() {
        TCommonData cd;
        ZeroPlot plot;
        ScriptedPrompt other;
        TFrameFinishPrompt prompt(other, nullptr);
        AProtocol protocol;
        // Eight frames fill all slots without a question. No answer is queued for this loop, so a
        // dialog opening too early would block the test.
        for (int i = 0; i < 8; ++i) FinishFrame(cd, SelectionView{}, plot, TRect{i, 0, i, 100}, TPoint{}, true, prompt, protocol);
        QCOMPARE(cd.FrameCount(), 8);
        AnswerNextDialog(-1);
        FinishFrame(cd, SelectionView{}, plot, TRect{9, 0, 9, 100}, TPoint{}, true, prompt, protocol);
        QCOMPARE(cd.FrameCount(), 8);
        // The last slot still holds the frame from i = 7 and not the new one at 9. The protocol
        // likewise has one line per accepted frame and none for the ignored one.
        QCOMPARE(cd.frames[7]->xMin, 7.0);
        QCOMPARE(protocol.lines.size(), std::size_t{8});
        // The question went to the form and was not passed on to the wrapped prompt.
        QVERIFY(other.shown.empty());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the generated moc code has to be included below,
// after the class.
QTEST_MAIN(FrameFinishFormTest)
#include "FrameFinishFormTest.moc"
