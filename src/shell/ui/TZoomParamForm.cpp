/*
 * Asks for a time range in two text fields and applies it to the options. On OK, accept passes
 * both texts to ParseZoomInput; a failure shows its message and keeps the dialog open, a success
 * sends the range to ApplyZoomRange and closes. The options and the prompt are held by reference
 * and must outlive the form.
 */
#include "shell/ui/TZoomParamForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/DialogValues.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"

namespace ae::ui {

TZoomParamForm::TZoomParamForm(AOptions& options, UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), options_(options), prompt_(prompt) {
    setObjectName(QStringLiteral("ZoomParamForm"));
    setWindowTitle(QStringLiteral("Zoom.."));
    setModal(true);
    auto* labelMin = NamedLabel(this, "LabelMin", "Minimum time value, sec");
    auto* labelMax = NamedLabel(this, "LabelMax", "Maximum time value, sec");
    editMin_ = NamedEdit(this, "EditMin");
    editMax_ = NamedEdit(this, "EditMax");
    labelMin->setBuddy(editMin_);
    labelMax->setBuddy(editMax_);
    auto* ok = NamedButton(this, "ButtonOK", "&OK");
    ok->setDefault(true);
    auto* cancel = NamedButton(this, "ButtonCancel", "&Cancel");
    connect(ok, &QPushButton::clicked, this, &TZoomParamForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(labelMin, 0, 0);
    grid->addWidget(editMin_, 0, 1);
    grid->addWidget(labelMax, 1, 0);
    grid->addWidget(editMax_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    LocalizeForm(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TZoomParamForm::accept() {
    // Both texts are parsed before anything is applied, so a bad maximum can't leave a new minimum
    // behind.
    const ZoomInput in = ParseZoomInput(editMin_->text().toStdString(), editMax_->text().toStdString());
    if (!in.ok) {
        prompt_.Message(LangText("StrError"), in.message, PromptIcon::Error);
        // Field 1 is the maximum; any other number leads to the minimum field.
        QLineEdit* bad = in.badField == 1 ? editMax_ : editMin_;
        bad->setFocus();
        // With the text selected, typing replaces the wrong entry.
        bad->selectAll();
        return;
    }
    ApplyZoomRange(options_, in.range);
    QDialog::accept();
}

// On Cancel accept doesn't run, so the form leaves the options as they were.
bool ShowZoomParamForm(QWidget* parent, AOptions& options, UserPrompt& prompt) {
    TZoomParamForm form(options, prompt, parent);
    return ExecPlaced(form, parent) == QDialog::Accepted;
}

}  // namespace ae::ui
