/*
 * Puts up the dialog that drives one converter, with the traits supplying what differs between the
 * two programs and the rest shared. Buttons and function keys lead to the same slots; Run turns
 * the field texts into acquisition parameters, passes them with both paths to RunConverter and
 * reports the outcome through the prompt. Language and save flag come from the settings in the
 * constructor, change in the options dialog and go back to the settings in done. The key filter
 * sits on the application object from the end of construction until destruction.
 */
#include "converters/ui/TConverterWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "shell/LangText.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::conv {

const ConverterTraits kPelkorTraits{
    ConverterKind::ALine,
    "FPelkor",
    "AE Ombrik - A-Line to DiSP Data Converter",
    "Software\\Quorvel\\AELumetra\\Pelkor",
    "A-Line Data Files (*.aln *.ald *.ALN *.ALD)",
    {"ConvAboutBox", "About", "StrAboutPelkor", "A-Line to DiSP Data Converter", false},
};

const ConverterTraits kTavrinTraits{
    ConverterKind::Spartan,
    "FTavrin",
    "AE Ombrik - Spartan 3000 to DiSP Data Converter",
    "Software\\Quorvel\\AELumetra\\Tavrin",
    "Spartan 3000 Data Files (*.dta *.dtt *.DTA *.DTT)",
    {"ConvAboutBox", "About", "StrAboutTavrin", "Spartan 3000 to DiSP Data Converter", false},
};

namespace {

// Both programs write the same kind of file, so this fallback is shared, while the source filter
// comes from the traits.
constexpr const char* kDestFilter = "DiSP Data Files (*.dta *.DTA)";

using ui::DigitsEdit;
using ui::NamedButton;
using ui::NamedLabel;

}  // namespace

// The traits, settings and prompt are kept as references and must outlive the window. The order
// below matters: the controls have to exist and the language has to be chosen before Localize can
// put texts on them.
TConverterWindow::TConverterWindow(const ConverterTraits& traits, SettingsStore& settings,
                                   UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), traits_(traits), settings_(settings), prompt_(prompt) {
    // Set before Localize and DialogFilter, which look up the window's texts in the language-file
    // section of this name.
    setObjectName(QString::fromLatin1(traits_.objectName));
    setWindowTitle(QString::fromLatin1(traits_.caption));
    BuildControls();
    saveOnExit_ = settings_.ReadBool(traits_.settingsKey, kValueSaveConfig, true);
    // Language numbers are 0 and 1; a missing value gives 0 and a stored value other than 0, say
    // 7, is taken as 1.
    language_ = settings_.ReadInteger(traits_.settingsKey, kValueLanguage, 0) == 0 ? 0 : 1;
    UseLanguage(language_);
    Localize();
    // Function keys reach the window before its controls.
    qApp->installEventFilter(this);
}

TConverterWindow::~TConverterWindow() {
    // qApp is null once the application object is gone, in which case there is nothing left to
    // remove the filter from.
    if (qApp) qApp->removeEventFilter(this);
}

// Creates the controls with their built-in English texts. The object names tie them to the
// language file, so renaming one here cuts it off from its translation.
void TConverterWindow::BuildControls() {
    auto* grid = new QGridLayout;
    editSource_ = new QLineEdit(this);
    editSource_->setObjectName(QStringLiteral("EditSource"));
    editDest_ = new QLineEdit(this);
    editDest_->setObjectName(QStringLiteral("EditDest"));
    auto* src = NamedButton(this, "BitBtnSrc", "&Source");
    auto* dst = NamedButton(this, "BitBtnDst", "&Destination");
    // Paths are long: the path fields take the spare width.
    for (QLineEdit* e : {editSource_, editDest_}) e->setMinimumWidth(320);
    grid->setColumnStretch(1, 1);
    grid->addWidget(NamedLabel(this, "LabelSource", "Source file"), 0, 0);
    grid->addWidget(editSource_, 0, 1);
    grid->addWidget(src, 0, 2);
    grid->addWidget(NamedLabel(this, "LabelDest", "Destination file"), 1, 0);
    grid->addWidget(editDest_, 1, 1);
    grid->addWidget(dst, 1, 2);

    // Display only: the field is disabled, has no member and is not read by Run.
    auto* chan = new QLineEdit(QStringLiteral("1-64"), this);
    chan->setObjectName(QStringLiteral("EditChan"));
    chan->setEnabled(false);
    // The last argument is the starting text, so an untouched form converts with a threshold of 50
    // dB, a gain of 23 dB, a PDT of 200 us, an HDT of 400 us and a lockout of 200 us.
    editTH_ = DigitsEdit(this, "MaskEditTH", 2, "50");
    editGain_ = DigitsEdit(this, "MaskEditGain", 2, "23");
    editPDT_ = DigitsEdit(this, "MaskEditPDT", 5, "200");
    editHDT_ = DigitsEdit(this, "MaskEditHDT", 5, "400");
    editLOCK_ = DigitsEdit(this, "MaskEditLOCK", 5, "200");
    struct Row {
        const char* label;
        const char* text;
        QLineEdit* edit;
    };
    const Row rows[] = {
        {"LabelChan", "Channels", chan},
        {"LabelTH", "Threshold, dB", editTH_},
        {"LabelGain", "Gain, dB", editGain_},
        {"LabelPDT", "Peak Definition Time (PDT, RTTO), us", editPDT_},
        {"LabelHDT", "Hit Definition Time (HDT, SCETO), us", editHDT_},
        {"LabelLOCK", "Hit Lockout Time (HLT, RTO), us", editLOCK_},
    };
    // Rows 0 and 1 hold the two paths, so the channels land in row 2 and the lockout time in row
    // 7.
    int r = 2;
    for (const Row& row : rows) {
        grid->addWidget(NamedLabel(this, row.label, row.text), r, 0);
        grid->addWidget(row.edit, r, 1);
        ++r;
    }

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);

    runButton_ = NamedButton(this, "RunBtm", "&Run (F9)");
    // Makes Enter in a text field start the conversion, as a dialog passes that key to its default
    // button.
    runButton_->setDefault(true);
    runButton_->setAutoDefault(true);
    auto* close = NamedButton(this, "BitBtnClose", "&Close");
    auto* options = NamedButton(this, "BitBtnOptions", "Options");
    auto* about = NamedButton(this, "BitBtnAbout", "&About");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {runButton_, options, about, close}) buttons->addWidget(b);

    // The two file dialogs, named as the language file knows them.
    for (const char* name : {"OpenDialogSrc", "SaveDialogDest"}) {
        (new QObject(this))->setObjectName(QString::fromLatin1(name));
    }

    auto* layout = new QVBoxLayout(this);
    // The grid was created without a parent; adding it here gives it an owner, the outer layout,
    // which belongs to the dialog.
    layout->addLayout(grid);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    connect(src, &QPushButton::clicked, this, &TConverterWindow::ChooseSource);
    connect(dst, &QPushButton::clicked, this, &TConverterWindow::ChooseDest);
    connect(runButton_, &QPushButton::clicked, this, &TConverterWindow::Run);
    // QDialog::reject ends in done, so leaving by this button also stores the settings.
    connect(close, &QPushButton::clicked, this, &TConverterWindow::reject);
    connect(options, &QPushButton::clicked, this, &TConverterWindow::ShowOptions);
    connect(about, &QPushButton::clicked, this, &TConverterWindow::ShowAbout);
}

// Selects the language file but leaves the visible texts alone; Localize has to follow for them to
// change.
void TConverterWindow::UseLanguage(int language) {
    language_ = language;
    SetLanguageFile(LanguageFileName(language_));
}

void TConverterWindow::Localize() { ui::LocalizeForm(this, ui::LocalizeScope::Converter); }

// The file types of a dialog: its language-file text, else the built-in one.
QString TConverterWindow::DialogFilter(const char* dialog, const char* builtIn) const {
    const auto v = LangValue(ui::FormSection(this), dialog);
    // An entry that is present but empty counts as missing, so the dialog still gets a file type.
    return v && !v->empty() ? ui::LangValueText(*v) : QString::fromLatin1(builtIn);
}

// Converts once with the current fields. An EDError from parsing or from the conversion ends in
// the error box, and both outcomes then reset the bar, the button and the flag.
void TConverterWindow::Run() {
    // Disabling the button does not block calls to the slot itself, hence the flag. eventFilter
    // tests it too, so the function keys rest during a run.
    if (running_) return;
    running_ = true;
    runButton_->setEnabled(false);
    ui::BarProgress bar(progress_);
    try {
        // The order is gain, threshold, PDT, HDT, lockout, while the form shows the threshold
        // first. As all five are strings, a swap would compile unnoticed.
        const AcquisitionParams params = ParseAcquisitionParams(
            editGain_->text().toStdString(), editTH_->text().toStdString(),
            editPDT_->text().toStdString(), editHDT_->text().toStdString(),
            editLOCK_->text().toStdString());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors form a stack, so the one set above needs exactly one restore on either
        // way out. The inner handler restores it and rethrows, which gives the error box a normal
        // cursor.
        try {
            RunConverter(traits_.kind, params, editSource_->text().toStdString(),
                         editDest_->text().toStdString(), &bar);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        prompt_.Message(LangText("ResultStr"), LangText("StrConvSuccess"), PromptIcon::Information);
    } catch (const EDError& e) {
        prompt_.Message(LangText("ErrorStr"), e.what(), PromptIcon::Error);
    }
    progress_->setValue(0);
    runButton_->setEnabled(true);
    running_ = false;
}

QString TConverterWindow::AskSourcePath(const QString& current) {
    return QFileDialog::getOpenFileName(this, QString(), current,
                                        DialogFilter("OpenDialogSrc", traits_.sourceFilter));
}

QString TConverterWindow::AskDestPath(const QString& current) {
    // The save dialog asks before overwriting; a read-only file is refused by the run.
    return QFileDialog::getSaveFileName(this, QString(), current,
                                        DialogFilter("SaveDialogDest", kDestFilter));
}

void TConverterWindow::ChooseSource() {
    const QString path = AskSourcePath(editSource_->text());
    // An empty path means the user cancelled, and the field keeps its text.
    if (!path.isEmpty()) editSource_->setText(path);
}

void TConverterWindow::ChooseDest() {
    const QString path = AskDestPath(editDest_->text());
    if (!path.isEmpty()) editDest_->setText(path);
}

// Cancel changes nothing. After OK the choices apply to this session at once, but reach the
// settings when the window closes.
void TConverterWindow::ShowOptions() {
    TFOption dialog(language_, saveOnExit_, this);
    if (ui::ExecPlaced(dialog, this) != QDialog::Accepted) return;
    saveOnExit_ = dialog.SaveOnExit();
    const int chosen = dialog.Language();
    // Compared before UseLanguage overwrites language_; afterwards the two would be equal and the
    // window would keep its old texts.
    const bool changed = chosen != language_;
    UseLanguage(chosen);
    if (changed) Localize();
}

void TConverterWindow::ShowAbout() { ui::ShowAboutBox(traits_.about, this); }

// Being installed on the application, this sees the events of all its objects, so the cheap tests
// come first and whatever is not handled goes on to the base class.
bool TConverterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || running_) return QDialog::eventFilter(watched, event);
    // A key press also passes by addressed to the native window object, which is no QWidget; the
    // cast gives null and it is left alone.
    auto* w = qobject_cast<QWidget*>(watched);
    // Only keys meant for this window, not for a dialog it opened.
    if (!w || (w != this && !isAncestorOf(w)) || QApplication::activeModalWidget() != nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Combinations such as Ctrl+F9 keep their usual meaning.
    if (key->modifiers() != Qt::NoModifier) return QDialog::eventFilter(watched, event);
    // Returning true consumes the key, so the focused control does not receive it as well.
    switch (key->key()) {
    case Qt::Key_F9: Run(); return true;
    case Qt::Key_F2: ChooseSource(); return true;
    case Qt::Key_F3: ChooseDest(); return true;
    case Qt::Key_F1: ShowAbout(); return true;
    default: return QDialog::eventFilter(watched, event);
    }
}

void TConverterWindow::WriteSettings() {
    // With saving switched off the stored values stay as they were, and this session's language is
    // dropped.
    if (!saveOnExit_) return;
    settings_.WriteInteger(traits_.settingsKey, kValueLanguage, language_);
    settings_.WriteBool(traits_.settingsKey, kValueSaveConfig, true);
}

// Accept, reject and closing the window all come through here, which makes it the one place for
// saving.
void TConverterWindow::done(int result) {
    WriteSettings();
    QDialog::done(result);
}

// Works on copies of the two values; the caller reads them back through the getters after an
// accepted dialog.
TFOption::TFOption(int language, bool saveOnExit, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FConvOption"));
    setWindowTitle(QStringLiteral("Options.."));
    // The item order is the language number: 0 English, 1 Russian.
    group_ = new ui::TRadioGroup(QStringLiteral(" Language "),
                                 {QStringLiteral("English"), QStringLiteral("Russian")}, this);
    group_->setObjectName(QStringLiteral("RadioGroupLang"));
    group_->setItemIndex(language == 0 ? 0 : 1);
    save_ = new QCheckBox(QStringLiteral("Save Options on Exit"), this);
    save_->setObjectName(QStringLiteral("CheckBoxSave"));
    save_->setChecked(saveOnExit);
    auto* ok = NamedButton(this, "ButtonOK", "OK");
    ok->setDefault(true);
    auto* cancel = NamedButton(this, "ButtonCancel", "Cancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addWidget(save_);
    layout->addLayout(row);
    // Comes after the controls are created and named, since it works on what the form holds by
    // then.
    ui::LocalizeForm(this, ui::LocalizeScope::Converter);
    ui::KeepTitleVisible(this);
}

// An index other than 1, including no selection, reads as language 0.
int TFOption::Language() const { return group_->itemIndex() == 1 ? 1 : 0; }
bool TFOption::SaveOnExit() const { return save_->isChecked(); }

}  // namespace ae::conv
