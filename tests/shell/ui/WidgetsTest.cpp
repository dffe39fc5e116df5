/*
 * Checks the shell's Qt controls on real objects: string grid, radio group, status bar, message
 * boxes and the prompt that goes through them. Grid rows go in and come out as one string each,
 * with '|' between the cells, so a whole grid compares as one list. No dialog opens: a handler set
 * by the test receives the request and answers for the user. Handlers and the language file path
 * are shared by the whole process, so they are cleared again after use.
 */
#include <QSignalSpy>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

#include "shell/LangText.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TStatusBar.h"
#include "shell/ui/TStringGrid.h"

namespace ae::ui {

class WidgetsTest : public QObject {
    Q_OBJECT

    // A holds-like grid: title row and rows "label|pressure|start|length|delay".
    static void fill(TStringGrid& g, const QStringList& rows) {
        // The grid counts its title row, so three data rows need a count of 4.
        g.setGridRowCount(1 + static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            // Empty parts are kept by the split, so "||||" becomes five empty cells rather than
            // none.
            const QStringList cells = rows[r].split(QLatin1Char('|'));
            for (int c = 0; c < cells.size(); ++c) g.setCell(c, r + 1, cells[c]);
        }
    }
    static QStringList rows(const TStringGrid& g) {
        QStringList out;
        // Starts at 1 to leave the title row out, the mirror of the r + 1 in fill.
        for (int r = 1; r < g.gridRowCount(); ++r) out << g.rowCells(r).join(QLatin1Char('|'));
        return out;
    }

private slots:
    // Row numbers in this table count data rows from 0, as setCurrentCell takes them: row 1 of
    // `three` is "b", although it is grid row 2.
    void gridRowKeys_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("rowAfter");
        const QStringList three{"a|1|0|600|120", "b|2|0|600|120", "c|3|0|600|120"};
        QTest::newRow("insert at current") << three << 1 << int(Qt::Key_Insert) << int(Qt::NoModifier)
                                           << QStringList{"a|1|0|600|120", "||||", "b|2|0|600|120", "c|3|0|600|120"} << 1;
        QTest::newRow("shift+insert does nothing") << three << 1 << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << three << 1;
        QTest::newRow("ctrl+delete") << three << 1 << int(Qt::Key_Delete) << int(Qt::ControlModifier)
                                     << QStringList{"a|1|0|600|120", "c|3|0|600|120"} << 1;
        // With the row below gone, the current row steps back from 2 to 1, the new last row.
        QTest::newRow("ctrl+delete last row") << three << 2 << int(Qt::Key_Delete) << int(Qt::ControlModifier)
                                              << QStringList{"a|1|0|600|120", "b|2|0|600|120"} << 1;
        // The grid keeps at least one data row, so the only one is emptied instead of removed.
        QTest::newRow("ctrl+delete only row clears it") << QStringList{"a|1|0|600|120"} << 0 << int(Qt::Key_Delete)
                                                        << int(Qt::ControlModifier) << QStringList{"||||"} << 0;
        QTest::newRow("shift+up") << three << 1 << int(Qt::Key_Up) << int(Qt::ShiftModifier)
                                  << QStringList{"b|2|0|600|120", "a|1|0|600|120", "c|3|0|600|120"} << 0;
        QTest::newRow("shift+up on first row") << three << 0 << int(Qt::Key_Up) << int(Qt::ShiftModifier) << three << 0;
        QTest::newRow("shift+down") << three << 1 << int(Qt::Key_Down) << int(Qt::ShiftModifier)
                                    << QStringList{"a|1|0|600|120", "c|3|0|600|120", "b|2|0|600|120"} << 2;
        QTest::newRow("shift+down on last row") << three << 2 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << three << 2;
    }
    void gridRowKeys() {
        QFETCH(QStringList, before);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, after);
        QFETCH(int, rowAfter);
        TStringGrid g(5, 1, 1);
        fill(g, before);
        g.setCurrentCell(row, 0);
        // The key goes straight to the grid, so it needs neither to be shown nor to have the
        // focus.
        QTest::keyClick(&g, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(rows(g), after);
        QCOMPARE(g.currentRow(), rowAfter);
    }

    void gridNewRowsTakeTemplateAndDownAppends() {
        TStringGrid g(5, 1, 1);
        // One entry per column; the first three stay blank in a new row.
        g.setNewRowCells({"", "", "", "600", "120"});
        g.setAppendOnDown(true);
        fill(g, {"a|1|0|600|120"});
        g.setCurrentCell(0, 2);
        // Row 0 is the only data row, so Down has nowhere to go and appends a row from the
        // template.
        QTest::keyClick(&g, Qt::Key_Down);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(rows(g), (QStringList{"a|1|0|600|120", "|||600|120"}));
        QCOMPARE(g.currentRow(), 1);
        g.setCurrentCell(0, 0);
        QTest::keyClick(&g, Qt::Key_Down);  // not the last row: just moves
        QCOMPARE(g.dataRowCount(), 2);
        // The current row is 1 by now, so the new row lands there and pushes the earlier template
        // row down to 2.
        QTest::keyClick(&g, Qt::Key_Insert);
        QCOMPARE(rows(g).at(1), QStringLiteral("|||600|120"));
        // A reset leaves one data row, and it too is filled from the template rather than left
        // blank.
        g.resetRows();
        QCOMPARE(rows(g), (QStringList{"|||600|120"}));
    }

    void gridCellsCountTheTitleRow() {
        TStringGrid g(3, 2, 1);
        g.setCell(1, 0, QStringLiteral("Min"));
        g.setCell(2, 1, QStringLiteral("5"));
        // Column 7 and row 9 lie outside the 3 by 2 grid: such writes are dropped without growing
        // it, and reading there gives an empty string.
        g.setCell(7, 1, QStringLiteral("outside"));
        g.setCell(0, 9, QStringLiteral("outside"));
        // Grid row 0 is kept in Qt's horizontal header, so a cell written there is read back as a
        // header item.
        QCOMPARE(g.horizontalHeaderItem(1)->text(), QStringLiteral("Min"));
        QCOMPARE(g.cell(2, 1), QStringLiteral("5"));
        QCOMPARE(g.gridRowCount(), 2);
        QCOMPARE(g.dataRowCount(), 1);
        QCOMPARE(g.cell(7, 1), QString());
    }

    void radioGroupReportsSelection() {
        TRadioGroup g(QStringLiteral(" Language "), {"English", "Russian"});
        QCOMPARE(g.itemIndex(), 0);
        QSignalSpy clicks(&g, &TRadioGroup::itemClicked);
        g.setItemIndex(1);
        // Choosing the item that is already selected sends no second signal, hence the count of 1
        // below.
        g.setItemIndex(1);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 1);
        // An index past the two items clears the selection, which reads as -1.
        g.setItemIndex(5);
        QCOMPARE(g.itemIndex(), -1);
    }

    void statusBarPanelsAndSimpleText() {
        TStatusBar bar(nullptr, 3);
        bar.setPanelText(2, QStringLiteral("Deleted: 4"));
        // Three panels are numbered 0 to 2, so 3 is the first index out of range.
        bar.setPanelText(3, QStringLiteral("ignored"));
        QCOMPARE(bar.panelText(2), QStringLiteral("Deleted: 4"));
        QCOMPARE(bar.panelText(3), QString());
        bar.setPanelCount(1);
        QCOMPARE(bar.panelCount(), 1);
        bar.setSimplePanel(true);
        bar.setSimpleText(QStringLiteral("Ready"));
        QVERIFY(bar.simplePanel());
        QCOMPARE(bar.simpleText(), QStringLiteral("Ready"));
    }

    void messageBoxesLookUpTheirTexts() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lang.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The doubled backslash puts the two characters \n into the file; the lookup turns them
        // into a real line break, as seen[0].text shows.
        f.write("[Messages]\nStrUndelData=Undelete\\nall?\nStrWarning=Warning\nStrErrorP=Error\n");
        f.close();
        SetLanguageFilePath(path.toStdString());
        QCOMPARE(CaptionText("TITLE_ERROR"), QStringLiteral("Ошибка"));  // the file lacks it
        // A key found neither in the file nor among the built-in captions comes back in brackets.
        QCOMPARE(CaptionText("TITLE_INFO"), QStringLiteral("[TITLE_INFO]"));
        std::vector<MessageBoxRequest> seen;
        SetMessageBoxHandler([&](const MessageBoxRequest& r) {
            seen.push_back(r);
            return QMessageBox::Yes;
        });
        QCOMPARE(MessageBoxByKeys("StrUndelData", "StrWarning", QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::Yes);
        // Here the text is passed ready-made and only the caption is looked up.
        MessageBoxWithText(QStringLiteral("File 'x' does not exist."), "StrErrorP", QMessageBox::Critical);
        QtUserPrompt prompt;
        QVERIFY(prompt.AskYesNo("Question", "Go on?"));
        prompt.Message("Caption", "Text", PromptIcon::Warning);
        // Cleared before `seen` is checked, because a failed check returns at once and would leave
        // a handler that refers to a dead vector.
        SetMessageBoxHandler({});
        SetLanguageFilePath({});
        QCOMPARE(seen.size(), size_t(4));
        QCOMPARE(seen[0].text, QStringLiteral("Undelete\nall?"));
        QCOMPARE(seen[0].caption, QStringLiteral("Warning"));
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[1].caption, QStringLiteral("Error"));
        QCOMPARE(seen[1].icon, QMessageBox::Critical);
        QCOMPARE(seen[2].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[2].icon, QMessageBox::Question);
        QCOMPARE(seen[3].icon, QMessageBox::Warning);
        QCOMPARE(seen[3].text, QStringLiteral("Text"));
    }

    void tabbedTextLinesUpInABox() {
        // Text without tabs passes through unchanged, not as HTML.
        QCOMPARE(TabbedTextForBox(QStringLiteral("plain\ntext")), QStringLiteral("plain\ntext"));
        const QString html = TabbedTextForBox(QStringLiteral("Обработано:\t  245 записей\nПринято:\t12345 <x>"));
        QCOMPARE(html.count(QStringLiteral("<tr>")), 2);
        QCOMPARE(html.count(QStringLiteral("<td")), 4);
        // The two leading spaces become figure spaces, which are as wide as a digit and are not
        // collapsed in HTML, so 245 lines up under 12345 on the right.
        QVERIFY(html.contains(QString(2, QChar(0x2007)) + QStringLiteral("245 записей")));
        QVERIFY(html.contains(QStringLiteral("12345 &lt;x&gt;")));
        QVERIFY(Qt::mightBeRichText(html));
    }

    void promptChoiceGoesThroughHandler() {
        SetChoiceHandler([](const QString& caption, const QStringList& options, int initial) {
            // The answer 1 + 2 = 3 comes out only if caption, option count and initial index all
            // arrive intact; otherwise the result is -7 or off.
            return caption == QStringLiteral("Warning") && options.size() == 4 ? initial + 2 : -7;
        });
        QtUserPrompt prompt;
        QCOMPARE(prompt.Choose("Warning", {"a", "b", "c", "d"}, 1), 3);
        SetChoiceHandler({});
    }
};

}  // namespace ae::ui

QTEST_MAIN(ae::ui::WidgetsTest)
#include "WidgetsTest.moc"
