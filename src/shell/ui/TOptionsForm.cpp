/*
 * Runs a modal two-tab dialog over the program's options and hands the answers back on OK. The
 * constructor fills the controls from the options and from four conversion numbers reached through
 * pointers. On OK, accept collects the typed values in locals, stops at a failed field, and
 * otherwise copies everything to the options, switches the language file and writes the store.
 * ShowOptionsForm wraps one run and reports the result. The options, store, prompt and the four
 * numbers are held by reference or pointer, so they must outlive the dialog.
 */
#include "shell/ui/TOptionsForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/AOptions.h"
#include "shell/LangText.h"
#include "shell/NumberText.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/FieldReader.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::ui {
namespace {

// The constructor of TRadioGroup has already picked item 0; setItemIndex then moves the choice or
// clears it. An index outside the list leaves no button checked: a stored startUpGraph of 5 with
// three items gives itemIndex() -1, which accept checks for before overwriting the option.
TRadioGroup* Radio(QWidget* parent, const char* name, const char* caption, const QStringList& items, int index) {
    auto* g = new TRadioGroup(QString::fromUtf8(caption), items, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setItemIndex(index);
    return g;
}

// A group holding one check box.
QGroupBox* CheckGroup(QWidget* parent, const char* groupName, const char* caption, QCheckBox* box) {
    // The box may come with another parent; adding it to the group's layout makes the group its
    // parent, so it is shown, hidden and destroyed with the group.
    QGroupBox* g = NamedGroup(parent, groupName, caption);
    auto* l = new QVBoxLayout(g);
    l->addWidget(box);
    return g;
}

}  // namespace

// Pairs an edit with the number behind it. The filled-in text is kept in shown so that accept can
// tell an untouched field from an edited one. The value is read here at once, so the pointer must
// not be null.
TOptionsForm::RealField TOptionsForm::MakeRealField(QWidget* parent, const char* labelName, const char* labelText,
                                                    const char* editName, double* value) {
    RealField f;
    f.value = value;
    f.shown = QString::fromStdString(FormatSetupFloat(*value, UserDecimalSeparator()));
    f.label = NamedLabel(parent, labelName, labelText);
    f.edit = NamedEdit(parent, editName);
    f.edit->setText(f.shown);
    f.label->setBuddy(f.edit);
    return f;
}

TOptionsForm::TOptionsForm(AOptions& options, OptionsParametric parametric, SettingsStore& store,
                           UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), options_(options), store_(store), prompt_(prompt) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options.."));
    setModal(true);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    auto* viewTab = new QWidget;
    viewTab->setObjectName(QStringLiteral("TabView"));
    auto* dataTab = new QWidget;
    dataTab->setObjectName(QStringLiteral("TabData"));
    tabs_->addTab(viewTab, QStringLiteral("    View    "));
    tabs_->addTab(dataTab, QStringLiteral("    Data    "));

    // View
    startup_ = Radio(viewTab, "RadioGroupStartup", " Startup configuration ",
                     {QStringLiteral("Build-in configuration"), QStringLiteral("Default Diagrams file (VLT-WIN.xml)"),
                      QStringLiteral("Last used Diagrams file")},
                     options.startUpGraph);
    // Any stored language other than 0 selects item 1, so this group has a selection from the
    // start. A stored 2 shows as item 1, and OK then stores 1.
    language_ = Radio(viewTab, "RadioGroupLanguage", " Language ", {QStringLiteral("English"), QStringLiteral("Russian")},
                      options.language == 0 ? 0 : 1);
    scheme_ = Radio(viewTab, "RadioGroupScheme", " Color scheme ",
                    {QStringLiteral("Classic (White on Gray)"), QStringLiteral("Borland (Yellow on Blue)"),
                     QStringLiteral("Windows (Black on White)"), QStringLiteral("Professional (White on Black)")},
                    options.colorScheme);
    QGroupBox* viewGroup = NamedGroup(viewTab, "GroupView", " View properties ");
    pointSizeLabel_ = NamedLabel(viewGroup, "LabelPointSize", "Point size");
    pointSize_ = new QSpinBox(viewGroup);
    pointSize_->setObjectName(QStringLiteral("EditPointSize"));
    // Keep these limits equal to the ones accept passes to read.Int. The spin box clamps what it
    // is given, so a stored size of 14 shows as 10.
    pointSize_->setRange(1, 10);
    pointSize_->setValue(options.pointSize);
    pointSizeLabel_->setBuddy(pointSize_);
    auto* viewRow = new QHBoxLayout(viewGroup);
    viewRow->addWidget(pointSizeLabel_);
    viewRow->addWidget(pointSize_);
    viewRow->addStretch(1);
    protocol_ = NamedCheck(viewTab, "CheckBoxProtocol", "Save protocol file ( _Protocol.txt )");
    protocol_->setChecked(options.writeProtocol);
    grid_ = NamedCheck(viewTab, "CheckBoxGrid", "Show grids inside plots");
    grid_->setChecked(options.showGrid);

    auto* viewLayout = new QGridLayout(viewTab);
    viewLayout->addWidget(startup_, 0, 0);
    viewLayout->addWidget(language_, 1, 0, Qt::AlignTop);
    viewLayout->addWidget(scheme_, 0, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(viewGroup);
    right->addWidget(CheckGroup(viewTab, "GroupProtocol", " Protocol file  ", protocol_));
    right->addWidget(CheckGroup(viewTab, "GroupGrid", " Show grids ", grid_));
    right->addStretch(1);
    viewLayout->addLayout(right, 1, 1);
    // Row 2 holds nothing and takes the spare height, which keeps the groups together at the top
    // of the page.
    viewLayout->setRowStretch(2, 1);

    // Data
    timeAxis_ = NamedCheck(dataTab, "CheckBoxTimeAxis", "Time axis range from datafile");
    timeAxis_->setChecked(options.timeAxisFromFile);
    parametric_ = NamedCheck(dataTab, "CheckBoxParametric", "Show Parametric Records");
    parametric_->setChecked(options.showParamData);
    QGroupBox* sys = NamedGroup(dataTab, "GroupSysConv", " System parametric dataTab conversion ");
    divV_ = MakeRealField(sys, "LabelDivV", "DivV", "EditDivV", parametric.divV);
    shiftV_ = MakeRealField(sys, "LabelShiftV", "ShiftV", "EditShiftV", parametric.shiftV);
    QGroupBox* real = NamedGroup(dataTab, "GroupRealConv", " Real parametric dataTab conversion ");
    divP_ = MakeRealField(real, "LabelDivP", "DivP", "EditDivP", parametric.divP);
    shiftP_ = MakeRealField(real, "LabelShiftP", "ShiftP", "EditShiftP", parametric.shiftP);
    // Both groups get the same two-row layout and are then hidden, which hides their labels and
    // edits too. The fields still take part in accept: with no edit by the user their text equals
    // shown, and the numbers go back unchanged.
    for (auto [group, a, b] : {std::tuple{sys, &divV_, &shiftV_}, std::tuple{real, &divP_, &shiftP_}}) {
        auto* g = new QGridLayout(group);
        g->addWidget(a->label, 0, 0);
        g->addWidget(a->edit, 0, 1);
        g->addWidget(b->label, 1, 0);
        g->addWidget(b->edit, 1, 1);
        group->hide();  // the test setup dialog edits them
    }
    auto* dataLayout = new QVBoxLayout(dataTab);
    dataLayout->addWidget(CheckGroup(dataTab, "GroupTimeAxis", " Time Axis ", timeAxis_));
    dataLayout->addWidget(CheckGroup(dataTab, "GroupParametric", " Parametric records  ", parametric_));
    dataLayout->addWidget(sys);
    dataLayout->addWidget(real);
    dataLayout->addStretch(1);

    saveOptions_ = NamedCheck(this, "CheckBoxSaveOptions", "Save Options on Exit");
    saveOptions_->setChecked(options.saveConfig);
    auto* ok = NamedButton(this, "ButtonOK", "&OK");
    ok->setDefault(true);
    auto* cancel = NamedButton(this, "ButtonCancel", "&Cancel");
    // OK goes to this class's accept and so through the field checks. Cancel goes straight to
    // QDialog::reject; nothing has been written to the options by then, so there is nothing to
    // undo.
    connect(ok, &QPushButton::clicked, this, &TOptionsForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveOptions_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    // Called when all the controls exist; one created after this call would be missed by it.
    LocalizeForm(this);
}

// Works in two phases: first the typed values go into locals, then, if none failed, the options
// and the conversion numbers are assigned. QDialog::accept is reached only at the very end, so a
// failed field leaves the dialog open with the user's input in place.
void TOptionsForm::accept() {
    // Every field first: nothing is taken over while one of them is wrong.
    FieldReader read(prompt_);
    std::int32_t pointSize = 0;
    read.Int(pointSize_, FieldReader::NameOf(pointSizeLabel_), 1, 10, pointSize);
    double values[4] = {};
    // The order matters: values[i] belongs to fields[i], and indexes 0 and 2, the two Div fields,
    // are the ones read with the last argument of read.Real set to true. A reordering here must
    // change that test as well.
    RealField* fields[4] = {&divV_, &shiftV_, &divP_, &shiftP_};
    for (int i = 0; i < 4; ++i) {
        // The comparison is by text, so a number retyped to the same characters also counts as not
        // edited and keeps its full stored precision.
        RealField& f = *fields[i];
        // What was not edited goes back exactly as it came.
        if (f.edit->text() == f.shown) values[i] = *f.value;
        else read.Real(f.edit, FieldReader::NameOf(f.label), values[i], i == 0 || i == 2);
    }
    if (read.Failed()) {
        // The failed field may sit on the page that is not in front. Its page is raised before the
        // report, so that the user sees the field the message is about. isAncestorOf is used
        // because the fields lie deeper than the page itself, inside group boxes.
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->widget(i)->isAncestorOf(read.FailedField())) tabs_->setCurrentIndex(i);
        read.Report();
        return;
    }

    AOptions& o = options_;
    o.writeProtocol = protocol_->isChecked();
    o.saveConfig = saveOptions_->isChecked();
    // A stored value that no item shows stays as it is.
    if (startup_->itemIndex() >= 0) o.startUpGraph = startup_->itemIndex();
    if (scheme_->itemIndex() >= 0) o.colorScheme = scheme_->itemIndex();
    // Taken before the assignment below, since the change can't be detected afterwards.
    const std::int32_t oldLanguage = o.language;
    o.language = language_->itemIndex();
    o.timeAxisFromFile = timeAxis_->isChecked();
    o.showParamData = parametric_->isChecked();
    o.showGrid = grid_->isChecked();
    o.SetPointSize(pointSize);
    // The caller's numbers are written through the pointers at this point and not while reading,
    // so a bad fourth field can't leave the first three changed.
    for (int i = 0; i < 4; ++i) *fields[i]->value = values[i];
    languageChanged_ = o.language != oldLanguage;
    if (languageChanged_) SetLanguageFile(LanguageFileName(o.language));
    // Comes after all the assignments, so that the options are written with their new values.
    o.WriteOptions(store_);
    QDialog::accept();
}

// The out parameter may be null. When given, it is set in both cases: after Cancel it becomes
// false, after OK it tells whether the language differs from the one stored before. It is read
// while the form, a local object, still exists.
bool ShowOptionsForm(QWidget* parent, AOptions& options, OptionsParametric parametric, SettingsStore& store,
                     UserPrompt& prompt, bool* languageChanged) {
    TOptionsForm form(options, parametric, store, prompt, parent);
    const bool ok = ExecPlaced(form, parent) == QDialog::Accepted;
    if (languageChanged) *languageChanged = ok && form.LanguageChanged();
    return ok;
}

}  // namespace ae::ui
