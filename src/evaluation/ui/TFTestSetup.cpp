/*
 * Edits a test setup in a form and hands the result back only as a whole. Fill copies a setup into
 * the widgets, and Transfer reads the widgets into a copy that replaces the caller's setup once
 * every field has converted. OK, Save and Save as all pass through Transfer, and the two save
 * commands then write the caller's setup to disk. Open works on a separate setup held by the
 * dialog, so the caller's one is untouched until the next successful Transfer.
 */
#include "evaluation/ui/TFTestSetup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "shell/AOptions.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/FieldReader.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TStringGrid.h"

namespace ae::ui {
namespace {

// The starting upper limit of the spin boxes; SetSpin may raise it for a single box.
constexpr int kSpinMax = 30000;
constexpr const char* kSetupFilter = "Test setup file (*.ini)";
// Cells in column order: label, pressure, start, length, delay. The start is left empty, so
// Transfer skips a new row until the user enters one, although length and delay are already
// filled.
const QStringList kNewHoldRow = {QString(), QString(), QString(), QStringLiteral("600"), QStringLiteral("120")};

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Real(double v) { return Q(FormatSetupFloat(v, UserDecimalSeparator())); }
QString Single(float v) { return Q(FormatSetupSingle(v, UserDecimalSeparator())); }

QSpinBox* NamedSpin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, kSpinMax);
    return s;
}

// A value from a file outside the spin's range widens it, so that it is kept as it is.
void SetSpin(QSpinBox* s, std::int32_t v) {
    // The range has to be widened before setValue, which would otherwise clamp the number. A value
    // of 45000 raises the maximum from 30000 to 45000; the wider range then stays for the life of
    // the dialog, and Transfer checks against it.
    if (v < s->minimum()) s->setMinimum(v);
    if (v > s->maximum()) s->setMaximum(v);
    s->setValue(v);
}

}  // namespace

TFTestSetup::TFTestSetup(ATestSetup& setup, AOptions& options, UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), setup_(setup), options_(options), prompt_(prompt) {
    setObjectName(QStringLiteral("FTestSetup"));
    setModal(true);
    BuildControls();
    LocalizeForm(this);
    // Runs after LocalizeForm so that the widths are measured on the header texts the form ends up
    // with.
    FitHoldHeaders();
    // Filled once: message boxes and file dialogs reactivate the window, and the user's
    // edits must survive that.
    Fill(setup_);
    // These two boxes are hidden, so the user cannot change them here; they carry the options'
    // switches through to Transfer, which writes them back.
    eventView_->setChecked(options_.eventView);
    shadows_->setChecked(options_.shadowHits);
    SetCaption(setup_.fileName);
}

// Creates the widgets group by group and lays them out, but puts no setup values in them; that is
// left to Fill. The member pointers have no initial value, so nothing else may use them before
// this has run.
void TFTestSetup::BuildControls() {
    auto label = [this](QWidget* parent, const char* name, const char* text) { return NamedLabel(parent, name, text); };
    auto spin = [&](QWidget* parent, const char* labelName, const char* text, const char* name) {
        return Spin{NamedSpin(parent, name), label(parent, labelName, text)};
    };
    // Only the widgets are set here; the value and the shown text stay at their defaults until
    // SetReal fills them.
    auto real = [&](QWidget* parent, const char* labelName, const char* text, const char* name) {
        RealField f;
        f.label = label(parent, labelName, text);
        f.edit = NamedEdit(parent, name);
        f.label->setBuddy(f.edit);
        return f;
    };

    // Test parameters
    QGroupBox* test = NamedGroup(this, "GroupTest", " Test parameters ");
    labelTestLabel_ = label(test, "LabelTestLabel", "Test label");
    testLabel_ = NamedEdit(test, "EditTestLabel");
    labelTestTH_ = label(test, "LabelTestTH", "Test ThresHold");
    testTH_ = NamedSpin(test, "SpinTestTH");
    labelHolds_ = label(test, "LabelHolds", "Pressure holds");
    // Throughout this class grid rows are counted with the header as row 0, so the holds begin at
    // row 1.
    grid_ = new TStringGrid(5, 2, 1, test);
    grid_->setObjectName(QStringLiteral("GridHolds"));
    grid_->setHorizontalHeaderLabels({LangTextQ("StrHoldLabel"), LangTextQ("StrPressure"), LangTextQ("StrHoldStart"),
                                      LangTextQ("StrHoldLenght"), LangTextQ("StrHoldDelay")});
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->setNewRowCells(kNewHoldRow);
    grid_->setRowKeys(true);
    grid_->setAppendOnDown(true);
    grid_->setMinimumHeight(130);
    labelHolds_->setBuddy(grid_);
    showHolds_ = NamedCheck(test, "CheckBoxHolds", "Show pressure holds");
    auto* testGrid = new QGridLayout(test);
    testGrid->addWidget(labelTestLabel_, 0, 0);
    testGrid->addWidget(testLabel_, 0, 1, 1, 2);
    testGrid->addWidget(labelTestTH_, 1, 0);
    testGrid->addWidget(testTH_, 1, 1);
    testGrid->addWidget(labelHolds_, 2, 0, 1, 3);
    testGrid->addWidget(grid_, 3, 0, 1, 3);
    testGrid->addWidget(showHolds_, 4, 0, 1, 3);
    testGrid->setColumnStretch(2, 1);

    // Events setup, with the main window's two switches hidden
    QGroupBox* events = NamedGroup(this, "GroupEvents", " Events setup ");
    labelMPT_ = label(events, "LabelMPT", "MPT, us ");
    mpt_ = NamedEdit(events, "EditMPT");
    labelLockout_ = label(events, "LabelLockout", "Lockout, us");
    lockout_ = NamedEdit(events, "EditLockout");
    eventView_ = NamedCheck(events, "CheckBoxEventView", "Event view");
    shadows_ = NamedCheck(events, "CheckBoxShadows", "Second hits as Shadows");
    for (QCheckBox* c : {eventView_, shadows_}) {
        c->setEnabled(false);
        c->hide();
    }
    auto* eventsGrid = new QGridLayout(events);
    eventsGrid->addWidget(labelMPT_, 0, 0);
    eventsGrid->addWidget(mpt_, 0, 1);
    eventsGrid->addWidget(labelLockout_, 0, 2);
    eventsGrid->addWidget(lockout_, 0, 3);

    // Parametric data conversion
    QGroupBox* param = NamedGroup(this, "GroupParametric", " Parametric data conversion ");
    divV_ = real(param, "LabelDivV", "DivV", "EditDivV");
    shiftV_ = real(param, "LabelShiftV", "ShiftV", "EditShiftV");
    divP_ = real(param, "LabelDivP", "DivP", "EditDivP");
    shiftP_ = real(param, "LabelShiftP", "ShiftP", "EditShiftP");
    auto* paramGrid = new QGridLayout(param);
    paramGrid->addWidget(label(param, "LabelParV", "ParV = Data/DivV + ShiftV"), 0, 0, 1, 4);
    paramGrid->addWidget(divV_.label, 1, 0);
    paramGrid->addWidget(divV_.edit, 1, 1);
    paramGrid->addWidget(shiftV_.label, 1, 2);
    paramGrid->addWidget(shiftV_.edit, 1, 3);
    paramGrid->addWidget(label(param, "LabelParP", "ParP = ParV/DivP +ShiftP"), 2, 0, 1, 4);
    paramGrid->addWidget(divP_.label, 3, 0);
    paramGrid->addWidget(divP_.edit, 3, 1);
    paramGrid->addWidget(shiftP_.label, 3, 2);
    paramGrid->addWidget(shiftP_.edit, 3, 3);

    // Local-Dynamic
    QGroupBox* locdyn = NamedGroup(this, "GroupLocDyn", " Local-Dynamic ");
    exponent_ = real(locdyn, "LabelExponent", "V calculation Exponent", "EditExponent");
    QGroupBox* classes = NamedGroup(locdyn, "GroupClass", " Classification (maxW/V < .. ) ");
    class1_ = spin(classes, "LabelClass1", "Class 1", "SpinClass1");
    class2_ = spin(classes, "LabelClass2", "Class 2", "SpinClass2");
    class3_ = spin(classes, "LabelClass3", "Class 3", "SpinClass3");
    auto* classGrid = new QGridLayout(classes);
    int col = 0;
    // Each class takes two neighbouring columns, label then box: class 1 gets columns 0 and 1,
    // class 3 gets 4 and 5.
    for (const Spin& s : {class1_, class2_, class3_}) {
        classGrid->addWidget(s.label, 0, col++);
        classGrid->addWidget(s.box, 0, col++);
    }
    auto* locdynGrid = new QGridLayout(locdyn);
    locdynGrid->addWidget(exponent_.label, 0, 0);
    locdynGrid->addWidget(exponent_.edit, 0, 1);
    locdynGrid->addWidget(classes, 1, 0, 1, 3);
    locdynGrid->setColumnStretch(2, 1);

    // ASME - MONPAC+
    QGroupBox* monpac = NamedGroup(this, "GroupMonpac", " ASME - MONPAC+ ");
    evalTH_ = spin(monpac, "LabelEvalTH", "Evaluation ThresHold", "SpinEvalTH");
    hiAmp_ = spin(monpac, "LabelHiAmp", "High amplitude level", "SpinHiAmp");
    QGroupBox* severity = NamedGroup(monpac, "GroupSeverity", " Severity ");
    sevHits_ = spin(severity, "LabelSevHits", "Highest energy events number ", "SpinSevHits");
    auto* sevRow = new QHBoxLayout(severity);
    sevRow->addWidget(sevHits_.label);
    sevRow->addWidget(sevHits_.box);
    sevRow->addStretch(1);
    // Transfer looks this group up by its object name and puts its title into error messages, so
    // the name must be the same in both places.
    QGroupBox* historic = NamedGroup(monpac, "GroupHistoric", " Historic index  ");
    limit1_ = spin(historic, "LabelN1", "N < ", "SpinLimit1");
    limit2_ = spin(historic, "LabelN2", "N < ", "SpinLimit2");
    limit3_ = spin(historic, "LabelN3", "N < ", "SpinLimit3");
    limit4_ = spin(historic, "LabelN4", "N < ", "SpinLimit4");
    auto* labelN5 = label(historic, "LabelN5", "N > ");
    // A disabled mirror of the fourth limit, since the last rule starts where the fourth ends. It
    // is for display and is not read back.
    limit4Copy_ = NamedEdit(historic, "EditLimit4Copy");
    limit4Copy_->setEnabled(false);
    k2_ = spin(historic, "LabelK2", "K = ", "SpinK2");
    // The user cannot edit this K, yet Fill still sets it and Transfer still reads it, so the
    // setup's value passes through.
    k2_.box->setEnabled(false);
    k3_ = spin(historic, "LabelK3", "K =", "SpinK3");
    labelK4_ = label(historic, "LabelK4", "K = N*");
    k4_ = NamedEdit(historic, "EditK4");
    k5_ = spin(historic, "LabelK5", "K = N -", "SpinK5");
    connect(limit4_.box, &QSpinBox::textChanged, limit4Copy_, &QLineEdit::setText);
    auto* hist = new QGridLayout(historic);
    // Lays out one rule as limit label, limit, K label and K field. Without a K field the K label
    // spans both remaining columns, as the first rule needs for its longer text.
    auto rule = [&](int row, QLabel* n, QWidget* limit, QWidget* kLabel, QWidget* k) {
        hist->addWidget(n, row, 0);
        hist->addWidget(limit, row, 1);
        hist->addWidget(kLabel, row, 2, 1, k ? 1 : 2);
        if (k) hist->addWidget(k, row, 3);
    };
    // The rows run from the smallest N upwards, each with its own way to get K. By the labels, in
    // the fourth row a factor of 0.5 turns N = 100 into K = 50, and in the last row an offset of
    // 30 turns N = 600 into K = 570.
    rule(0, limit1_.label, limit1_.box, label(historic, "LabelNotApplicable", "- Historic Index not applicable"), nullptr);
    rule(1, limit2_.label, limit2_.box, k2_.label, k2_.box);
    rule(2, limit3_.label, limit3_.box, k3_.label, k3_.box);
    rule(3, limit4_.label, limit4_.box, labelK4_, k4_);
    rule(4, labelN5, limit4Copy_, k5_.label, k5_.box);
    auto* monpacGrid = new QGridLayout(monpac);
    monpacGrid->addWidget(evalTH_.label, 0, 0);
    monpacGrid->addWidget(evalTH_.box, 0, 1);
    monpacGrid->addWidget(hiAmp_.label, 1, 0);
    monpacGrid->addWidget(hiAmp_.box, 1, 1);
    monpacGrid->addWidget(severity, 2, 0, 1, 3);
    monpacGrid->addWidget(historic, 3, 0, 1, 3);
    monpacGrid->setColumnStretch(2, 1);

    // Buttons
    auto* open = NamedButton(this, "ButtonOpen", "Open");
    auto* save = NamedButton(this, "ButtonSave", "&Save");
    auto* saveAs = NamedButton(this, "ButtonSaveAs", "Save as");
    auto* ok = NamedButton(this, "ButtonOK", "&OK");
    ok->setDefault(true);
    auto* cancel = NamedButton(this, "ButtonCancel", "&Cancel");
    connect(open, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveFile(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { SaveFileAs(); });
    // Connected to this class's accept, which transfers the fields before it lets the dialog
    // close.
    connect(ok, &QPushButton::clicked, this, &TFTestSetup::accept);
    // Cancel drops only what is still in the widgets. Fields that an earlier Save or Save as has
    // transferred remain in the caller's setup.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {open, save, saveAs}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* left = new QVBoxLayout;
    left->addWidget(test, 1);
    left->addWidget(events);
    left->addWidget(param);
    auto* right = new QVBoxLayout;
    right->addWidget(monpac);
    right->addWidget(locdyn);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
}

// Every column at least as wide as the longest header, the grid as wide as all of them.
void TFTestSetup::FitHoldHeaders() {
    QHeaderView* header = grid_->horizontalHeader();
    int widest = 0;
    for (int c = 0; c < grid_->colCount(); ++c)
        if (const QTableWidgetItem* item = grid_->horizontalHeaderItem(c))
            widest = std::max(widest, header->fontMetrics().horizontalAdvance(item->text()));
    // Adds the style's header margin on both sides and 8 spare pixels. With a widest text of 90
    // and a margin of 4 a section is 90 + 8 + 8 = 106 pixels, so five columns need 530.
    const int section = widest + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    header->setMinimumSectionSize(section);
    // The frame and the vertical scroll bar are counted in as well, so that the columns still fit
    // when the bar appears.
    grid_->setMinimumWidth(section * grid_->colCount() + 2 * grid_->frameWidth() +
                           grid_->verticalScrollBar()->sizeHint().width());
}

// Sets the value, its text and the edit together. ReadReal compares the edit with the shown text
// to detect a change, so a double edit should be filled through here and not by setText alone.
void TFTestSetup::SetReal(RealField& f, double v) {
    f.value = v;
    f.shown = Real(v);
    f.edit->setText(f.shown);
}

// Overwrites what the widgets hold, including edits not yet transferred. The constructor calls it
// with the caller's setup and OpenFile with the loaded one.
void TFTestSetup::Fill(const ATestSetup& s) {
    testLabel_->setText(Q(s.testLabel));
    SetSpin(testTH_, s.testThreshold);
    showHolds_->setChecked(s.showHolds);
    if (s.holds.empty()) {
        grid_->resetRows();
    } else {
        // One row more than there are holds, for the header: two holds give three grid rows,
        // filled at 1 and 2.
        grid_->setGridRowCount(1 + static_cast<int>(s.holds.size()));
        for (std::size_t i = 0; i < s.holds.size(); ++i) {
            const AHold& h = s.holds[i];
            const int row = static_cast<int>(i) + 1;
            grid_->setCell(0, row, Q(h.label));
            grid_->setCell(1, row, Single(h.pressure));
            grid_->setCell(2, row, Single(h.start));
            grid_->setCell(3, row, Single(h.length));
            grid_->setCell(4, row, Single(h.delay));
        }
    }
    mpt_->setText(QString::number(s.mpt));
    lockout_->setText(QString::number(s.lockout));
    SetReal(divV_, s.divV);
    SetReal(shiftV_, s.shiftV);
    SetReal(divP_, s.divP);
    SetReal(shiftP_, s.shiftP);
    SetReal(exponent_, s.ldExponent);
    // Pairs each box with its setup value so that all of them go through SetSpin and none is
    // clamped to the default range.
    for (auto [spin, v] : {std::pair{class1_.box, s.class1}, {class2_.box, s.class2}, {class3_.box, s.class3},
                           {evalTH_.box, s.evalThreshold}, {hiAmp_.box, s.hiAmpLevel}, {sevHits_.box, s.sevHits},
                           {limit1_.box, s.hstLimit1}, {limit2_.box, s.hstLimit2}, {limit3_.box, s.hstLimit3},
                           {limit4_.box, s.hstLimit4}, {k2_.box, s.hstK2}, {k3_.box, s.hstK3}, {k5_.box, s.hstK5}})
        SetSpin(spin, v);
    // The signal connection is not enough here: a box that already shows the value sends no
    // textChanged, and the copy would then stay empty.
    limit4Copy_->setText(limit4_.box->text());
    k4Shown_ = Single(s.hstK4);
    k4_->setText(k4Shown_);
}

// An edit counts as untouched when its text equals what SetReal put there, so typing the same text
// again also keeps the stored value. Other text is parsed by the reader, which names the field by
// its label.
bool TFTestSetup::ReadReal(FieldReader& r, const RealField& f, double& out, bool nonZero) const {
    // What was not edited is kept bit for bit, not pushed through its text.
    if (f.edit->text() == f.shown) {
        out = f.value;
        return true;
    }
    return r.Real(f.edit, FieldReader::NameOf(f.label), out, nonZero);
}

// Reads the widgets into a local copy while the reader records any failure, and asks for the
// outcome once, at the end. Until Report has succeeded neither the setup nor the options are
// touched, so a false return leaves the caller's data as it was.
bool TFTestSetup::Transfer() {
    ATestSetup t = setup_;
    // After Open the setup takes over the opened file's name, the same one SaveFile asks about and
    // writes to.
    if (opened_) t.fileName = own_.fileName;
    FieldReader r(prompt_);
    auto name = [](const QLabel* l) { return FieldReader::NameOf(l); };
    // The historic rules' fields are named by their group and their own label ("N <").
    const auto* historicGroup = findChild<QGroupBox*>(QStringLiteral("GroupHistoric"));
    auto historic = [&](const QLabel* l) { return historicGroup->title().trimmed() + " (" + name(l) + ")"; };
    // The limits come from the box itself, so a range widened by SetSpin is accepted here too.
    auto spin = [&](const Spin& s, std::int32_t& out, bool rule = false) {
        r.Int(s.box, rule ? historic(s.label) : name(s.label), s.box->minimum(), s.box->maximum(), out);
    };

    t.testLabel = testLabel_->text().toStdString();
    r.Int(testTH_, name(labelTestTH_), testTH_->minimum(), testTH_->maximum(), t.testThreshold);
    t.showHolds = showHolds_->isChecked();

    // The holds are rebuilt from the grid alone, so a row the user removed disappears from the
    // setup. Reading the rows stops at the first failure.
    t.holds.clear();
    const QString holdsName = name(labelHolds_);
    for (int row = 1; row < grid_->gridRowCount() && !r.Failed(); ++row) {
        // The other cells of such a row are not checked, so a label or a pressure entered without
        // a start is dropped silently.
        if (grid_->cell(2, row).trimmed().isEmpty()) continue;  // a row without a start is no hold
        AHold h;
        const QString label = grid_->cell(0, row);
        if (label.contains(QLatin1Char('|'))) {
            r.Fail(grid_, holdsName, LangText("StrHoldLabelBar"));
            // The table widget does not count the header as a row, hence the minus one: grid row 3
            // is table row 2.
            grid_->setCurrentCell(row - 1, 0);
            break;
        }
        h.label = label.toStdString();
        // The order must match grid columns 1 to 4, because column c is stored through fields[c -
        // 1]; column 3, for example, goes to the length.
        float* fields[] = {&h.pressure, &h.start, &h.length, &h.delay};
        for (int c = 1; c <= 4; ++c) {
            const QString header = grid_->horizontalHeaderItem(c) ? grid_->horizontalHeaderItem(c)->text() : QString();
            if (!r.RealText(grid_, holdsName + QStringLiteral(", ") + header, grid_->cell(c, row), *fields[c - 1])) {
                // Puts the cursor on the cell that did not convert. The break leaves only the
                // column loop; the row loop ends by its Failed test.
                grid_->setCurrentCell(row - 1, c);
                break;
            }
        }
        t.holds.push_back(h);
    }

    r.UInt(mpt_, name(labelMPT_), t.mpt);
    r.UInt(lockout_, name(labelLockout_), t.lockout);
    // Both divisors are refused when edited to zero, since the form's formulas divide by them.
    // With DivV = 200 and ShiftV = 1, data of 1000 gives ParV = 1000/200 + 1 = 6.
    ReadReal(r, divV_, t.divV, true);
    ReadReal(r, shiftV_, t.shiftV, false);
    ReadReal(r, divP_, t.divP, true);
    ReadReal(r, shiftP_, t.shiftP, false);
    ReadReal(r, exponent_, t.ldExponent, false);
    spin(class1_, t.class1);
    spin(class2_, t.class2);
    spin(class3_, t.class3);
    spin(evalTH_, t.evalThreshold);
    spin(hiAmp_, t.hiAmpLevel);
    spin(sevHits_, t.sevHits);
    spin(limit1_, t.hstLimit1, true);
    spin(limit2_, t.hstLimit2, true);
    spin(limit3_, t.hstLimit3, true);
    spin(limit4_, t.hstLimit4, true);
    spin(k2_, t.hstK2, true);
    spin(k3_, t.hstK3, true);
    if (k4_->text() != k4Shown_) r.Real(k4_, historic(labelK4_), t.hstK4);
    spin(k5_, t.hstK5, true);
    if (!r.Report()) return false;

    // From here nothing can be refused any more, so the setup and the two event switches change
    // together.
    setup_ = std::move(t);
    options_.eventView = eventView_->isChecked();
    options_.shadowHits = shadows_->isChecked();
    return true;
}

void TFTestSetup::SetCaption(const std::string& fileName) { setWindowTitle(Q(LangText("StrTestSetup") + fileName)); }

bool TFTestSetup::OpenFile() {
    const QString path = askOpenPath ? askOpenPath()
                                     : QFileDialog::getOpenFileName(this, QString(), QString(), QLatin1String(kSetupFilter));
    if (path.isEmpty()) return false;
    // Loading goes into a copy, so a file that fails to load leaves both the dialog's own setup
    // and the widgets unchanged.
    ATestSetup loaded = own_;
    if (!loaded.Load(path.toStdString(), &prompt_)) return false;
    own_ = std::move(loaded);
    // From now on Transfer and SaveFile use the opened file's name instead of the caller's.
    opened_ = true;
    Fill(own_);
    SetCaption(own_.fileName);
    return true;
}

// Writes the caller's setup, not the widgets, so Transfer must have succeeded first. When writing
// fails, the setup keeps the transferred values and only the file is missing them.
bool TFTestSetup::SaveTo(const std::string& path) {
    if (setup_.Save(path)) return true;
    prompt_.Message(LangText("StrErrorP"), LangText("StrErrSaving") + path + "'.", PromptIcon::Error);
    return false;
}

bool TFTestSetup::SaveFile() {
    // The file the transfer will name: the one opened in the dialog, else the setup's own.
    const std::string path = opened_ ? own_.fileName : setup_.fileName;
    if (path.empty()) return SaveFileAs();
    // Asked before Transfer, so that answering No changes neither the setup nor the file.
    if (!prompt_.AskYesNo(LangText("StrWarning"),
                          LangText("StrSetupFile") + path + LangText("StrSetupFileWillRewritten")))
        return false;
    // The file is written only if every field converted; otherwise it keeps its old contents.
    return Transfer() && SaveTo(path);
}

bool TFTestSetup::SaveFileAs() {
    QString path;
    if (askSavePath) {
        path = askSavePath();
    } else {
        QFileDialog dlg(this, LangTextQ("StrSaveAs"), QString(), QLatin1String(kSetupFilter));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets this one: "vessel" becomes "vessel.ini".
        dlg.setDefaultSuffix(QStringLiteral("ini"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) path = dlg.selectedFiles().front();
    }
    if (path.isEmpty()) return false;
    // The caption follows only after the file has been written, so it does not name a file that
    // could not be saved.
    if (!Transfer() || !SaveTo(path.toStdString())) return false;
    SetCaption(path.toStdString());
    return true;
}

// When a field does not convert, the base class is not called and the dialog stays open with the
// user's entries.
void TFTestSetup::accept() {
    if (Transfer()) QDialog::accept();
}

// False does not prove that the setup is unchanged: a Save or Save as made before cancelling has
// already transferred the fields.
bool ShowTestSetupForm(QWidget* parent, ATestSetup& setup, AOptions& options, UserPrompt& prompt) {
    TFTestSetup form(setup, options, prompt, parent);
    return ExecPlaced(form, parent) == QDialog::Accepted;
}

}  // namespace ae::ui
