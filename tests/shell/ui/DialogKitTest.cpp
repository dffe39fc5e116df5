// The dialog kit: where dialogs go, the progress-bar adapter, the about box, digit fields,
// error captions and the warning question.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdint>

#include "shell/LangText.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/MessageBoxes.h"

namespace ae::ui {

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The language file path and the message box handler are shared by the whole process,
// so the tests that set them also clear them.
class DialogKitTest : public QObject {
    Q_OBJECT

    static QString LangFile(const char* name) {
        return QStringLiteral(AE_SOURCE_DIR "/lang/") + QString::fromLatin1(name);
    }

private slots:
    // Each row gives the dialog size, the owner's rectangle and the expected result. The dialog is
    // first centred and then moved back inside the screen.
    void placedGeometry_data() {
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("placed");
        // Centred in the first row: x = 100 + (600 - 200) / 2 = 300 and y = 100 + (400 - 100) / 2
        // = 250.
        const QSize d(200, 100);
        // screen 0,0 1366 x 738 (a task bar below)
        QTest::newRow("centred over the owner") << d << QRect(100, 100, 600, 400) << QRect(300, 250, 200, 100);
        // Centring gives x = 1200 + 50 = 1250, but 1366 - 200 = 1166 is the last x that fits.
        QTest::newRow("past the right edge") << d << QRect(1200, 100, 300, 200) << QRect(1166, 150, 200, 100);
        QTest::newRow("past the bottom edge") << d << QRect(100, 650, 400, 200) << QRect(200, 638, 200, 100);
        QTest::newRow("past both") << d << QRect(1300, 700, 200, 200) << QRect(1166, 638, 200, 100);
        // Centring gives -450 and -300, which are both raised to 0.
        QTest::newRow("owner off the left and top") << d << QRect(-500, -400, 300, 300) << QRect(0, 0, 200, 100);
        // Centring gives y = 100 + (400 - 900) / 2 = -150. Fitting the bottom edge would also need
        // a negative y, so the top edge has to win.
        QTest::newRow("dialog taller than the screen keeps its title bar")
            << QSize(300, 900) << QRect(100, 100, 600, 400) << QRect(250, 0, 300, 900);
    }
    void placedGeometry() {
        QFETCH(QSize, dialog);
        QFETCH(QRect, owner);
        QFETCH(QRect, placed);
        QCOMPARE(PlacedGeometry(dialog, owner, QRect(0, 0, 1366, 738)), placed);
    }

    void placeDialogOnRealWindows() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.resize(300, 200);
        QDialog dialog(&owner);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(NamedButton(&dialog, "ButtonOK", "OK"));
        // The size is fixed before placing, so the position is worked out for the size that is
        // later shown.
        dialog.setFixedSize(160, 90);

        owner.move(area.topLeft() + QPoint(50, 40));
        owner.show();
        // Frame sizes come from the window system, so they are read only once the window is really
        // on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        PlaceDialog(&dialog, &owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Allows one pixel in all, because the centre of an even size is rounded.
        QVERIFY((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 1);
        dialog.hide();

        // An owner in the bottom right corner: the dialog is pulled back inside the screen.
        owner.move(area.bottomRight() - QPoint(100, 80));
        // The owner is 300 x 200 but starts only 100 x 80 before the corner, so it hangs over both
        // edges and plain centring would not fit.
        PlaceDialog(&dialog, &owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(area.contains(dialog.frameGeometry()));
    }

    // The counts are 64-bit while a QProgressBar holds int, so large totals have to be scaled
    // down.
    void progressBar_data() {
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("half") << quint64(50) << quint64(100) << 100 << 50;
        // Qt shows a moving busy bar when minimum and maximum are both 0, so the maximum becomes 1
        // here.
        QTest::newRow("zero total is an empty bar, not a busy one") << quint64(0) << quint64(0) << 1 << 0;
        // QProgressBar ignores a value outside its range, so 120 must be cut to 100 for the bar to
        // show as full.
        QTest::newRow("done past the total") << quint64(120) << quint64(100) << 100 << 100;
        // The total is 12884901888. Dividing by 6 gives 2147483648, one more than an int holds, so
        // both numbers are divided by 7 and rounded down; the bar still stands at half.
        QTest::newRow("beyond int, scaled") << quint64(3) * (quint64(1) << 31) << quint64(6) * (quint64(1) << 31)
                                            << 1840700269 << 920350134;
    }
    void progressBar() {
        QFETCH(quint64, done);
        QFETCH(quint64, total);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QProgressBar bar;
        BarProgress progress(&bar);
        progress.Report(done, total);
        QCOMPARE(bar.maximum(), maximum);
        QCOMPARE(bar.value(), value);
        QCOMPARE(bar.minimum(), 0);
    }

    void aboutBoxNamesProgramAndVersion_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("build");
        QTest::newRow("English") << QString::fromLatin1(kLangFileEnglish) << QStringLiteral("Spartan 3000 to DiSP Data Converter")
                                 << QStringLiteral("Build :");
        QTest::newRow("Russian") << QString::fromLatin1(kLangFileRussian)
                                 << QStringLiteral("Конвертер данных Spartan 3000 в DiSP") << QStringLiteral("Сборка :");
        // With no file to read, the program name comes from the text given to the constructor, and
        // the build label keeps its built-in English.
        QTest::newRow("no language file") << QStringLiteral("missing.ini")
                                          << QStringLiteral("Spartan to DiSP") << QStringLiteral("Build :");
    }
    void aboutBoxNamesProgramAndVersion() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, build);
        // Set before the box is built, because the texts are checked straight after construction
        // with no further call to translate it.
        SetLanguageFilePath(LangFile(file.toLatin1().constData()).toStdString());
        TAboutBox box({"ConvAboutBox", "About", "StrAboutTavrin", "Spartan to DiSP", false});
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("ProgramName"))->text(), name);
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("LabelBuild"))->text(), build);
        const QString version = box.findChild<QLabel*>(QStringLiteral("Version"))->text();
        // Four numbers separated by dots, with nothing before or after them.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch(),
                 qPrintable(version));
        QVERIFY(!box.findChild<QLabel*>(QStringLiteral("MemoryUsed"))->text().isEmpty());
        SetLanguageFilePath({});
    }

    // Every key in the box's section, in both language files, must belong to a control the box
    // really has; a misspelt key would otherwise have no effect and go unnoticed.
    void aboutBoxSectionsKnowOnlyItsControls() {
        for (const char* section : {"AboutBox", "ConvAboutBox"}) {
            // The first letter tells the two sections apart. The last argument is true only for
            // AboutBox, and there the memory label must end in a percentage.
            TAboutBox box({section, "About", "StrAboutTavrin", "x", section[0] == 'A'});
            const QStringList unknown =
                UnknownSectionKeys(&box, {LangFile(kLangFileEnglish), LangFile(kLangFileRussian)});
            QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(", "))));
            if (section[0] == 'A')
                QVERIFY(box.findChild<QLabel*>(QStringLiteral("MemoryUsed"))->text().endsWith(QStringLiteral(" %")));
        }
    }

    // A field is as wide as its digits need: two digits take less room than five, and five less
    // than an ordinary line edit.
    void digitsEditShowsItsDigits() {
        QWidget w;
        QLineEdit* two = DigitsEdit(&w, "MaskEditTH", 2, "50");
        QLineEdit* five = DigitsEdit(&w, "MaskEditPDT", 5, "99999");
        QVERIFY(two->width() < five->width());
        QVERIFY(five->width() < QLineEdit().sizeHint().width());
        for (QLineEdit* e : {two, five}) {
            // Measures as many nines as the field accepts and requires that they fit inside the
            // frame.
            const int need = e->fontMetrics().horizontalAdvance(QString(e->maxLength(), QLatin1Char('9')));
            QVERIFY2(e->contentsRect().width() >= need, qPrintable(e->objectName()));
        }
        // The field already holds its two digits, so the 7 is refused for lack of room and the x
        // for not being a digit.
        QTest::keyClicks(two, QStringLiteral("7x"));
        QCOMPARE(two->text(), QStringLiteral("50"));  // full, and letters never enter
        two->clear();
        QTest::keyClicks(two, QStringLiteral("7x8"));
        QCOMPARE(two->text(), QStringLiteral("78"));
    }

    // With no language file the error caption is a fixed Russian word, not the "Missing Lang File"
    // text that LangText gives.
    void errorCaptionFallsBackToRussian() {
        // (a language file without the key: the message-box test)
        SetLanguageFilePath(LangFile(kLangFileEnglish).toStdString());
        QCOMPARE(CaptionText("TITLE_ERROR"), QStringLiteral("Error"));
        SetLanguageFilePath(LangFile("missing.ini").toStdString());
        QCOMPARE(CaptionText("TITLE_ERROR"), QStringLiteral("Ошибка"));
        SetLanguageFilePath({});
    }

    void qtTextsFollowTheLanguageFile() {
        QWidget w;
        // The object name selects the section that LocalizeForm reads, so a bare widget is enough
        // to trigger the switch.
        w.setObjectName(QStringLiteral("AboutBox"));
        SetLanguageFilePath(LangFile(kLangFileRussian).toStdString());
        LocalizeForm(&w);
        QVERIFY(QtTranslationsLoaded());
        // Built after the switch, because standard buttons take their labels from Qt's own
        // translations when they are created.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        QVERIFY2(!box.button(QMessageBox::No)->text().contains(QStringLiteral("No")),
                 qPrintable(box.button(QMessageBox::No)->text()));
        SetLanguageFilePath(LangFile(kLangFileEnglish).toStdString());
        LocalizeForm(&w);
        // Going back to English must take the Qt translations out again, or the standard buttons
        // would stay Russian.
        QVERIFY(!QtTranslationsLoaded());
        SetLanguageFilePath({});
    }

    void warningQuestionShowsWarningIcon() {
        std::vector<MessageBoxRequest> seen;
        // The handler receives the request and answers in the user's place, so the test does not
        // wait for a click. It keeps a reference to seen.
        SetMessageBoxHandler([&](const MessageBoxRequest& r) {
            seen.push_back(r);
            return QMessageBox::No;
        });
        QtUserPrompt prompt;
        // The handler's No has to come back as false.
        QVERIFY(!prompt.AskYesNoWarning("Attention", "Replace?"));
        // Removed before seen goes out of scope, since a later message box would otherwise write
        // to a vector that is gone.
        SetMessageBoxHandler({});
        // QCOMPARE leaves the test on a mismatch, so the element below is read only when it
        // exists.
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
};

}  // namespace ae::ui

// The Q_OBJECT class is defined in a .cpp file, so the code moc generates for it has to be
// included at the end of this one.
QTEST_MAIN(ae::ui::DialogKitTest)
#include "DialogKitTest.moc"
