/*
 * Asks for the width, height and resolution of a plot image before it is copied to the clipboard.
 * The constructor fills the controls from the options, and accept puts the values back into the
 * same object without writing them to any store. AskCopySize runs the dialog once; after OK the
 * caller finds the answers in the options, which must outlive the form.
 */
#include "shell/ui/TTimeMarkForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/DialogValues.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::ui {
namespace {

QSpinBox* MillimetreEdit(QWidget* parent, const char* name, int value) {
    auto* e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The range comes before the value because a new spin box stops at 99: a width of 150 set
    // first would be cut to 99.
    e->setRange(kCopySizeMin, kCopySizeMax);
    e->setValue(value);
    return e;
}

}  // namespace

TTimeMarkForm::TTimeMarkForm(AOptions& options, const QString& title, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("TimeMarkForm"));
    setWindowTitle(QStringLiteral("Copy to Clipboard"));
    setModal(true);
    auto* labelPlot = NamedLabel(this, "LabelDiagram", "Diagramma:");
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("PlotTitle"));
    // Keeps a title containing markup characters from being read as rich text.
    title_->setTextFormat(Qt::PlainText);
    auto* labelWidth = NamedLabel(this, "LabelWidth", "Width (mm):");
    auto* labelHeight = NamedLabel(this, "LabelHeight", "Height (mm):");
    width_ = MillimetreEdit(this, "EditWidth", options.prnWidth);
    height_ = MillimetreEdit(this, "EditHeight", options.prnHeight);
    labelWidth->setBuddy(width_);
    labelHeight->setBuddy(height_);
    dpi_ = new TRadioGroup(QStringLiteral(" DPI "), {QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")},
                           this);
    dpi_->setObjectName(QStringLiteral("RadioGroupDPI"));
    // Puts the three choices side by side, as (3 + 3 - 1) / 3 gives one row. The buttons are
    // rebuilt here, before the stored resolution is selected.
    dpi_->setColumns(3);
    dpi_->setItemIndex(DpiItem(options.prnDPI));
    auto* ok = NamedButton(this, "ButtonOK", "&OK");
    ok->setDefault(true);
    auto* cancel = NamedButton(this, "ButtonCancel", "&Cancel");
    connect(ok, &QPushButton::clicked, this, &TTimeMarkForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* head = new QHBoxLayout;
    head->addWidget(labelPlot);
    head->addWidget(title_, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(labelWidth, 0, 0);
    grid->addWidget(width_, 0, 1);
    grid->addWidget(labelHeight, 1, 0);
    grid->addWidget(height_, 1, 1);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(grid);
    layout->addWidget(dpi_);
    layout->addLayout(buttons);
    LocalizeForm(this);
    // The dialog takes the size its layout asks for and can't be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TTimeMarkForm::PlotTitle() const { return title_->text(); }

void TTimeMarkForm::accept() {
    // Turns text still being typed into the spin box's value, so that the lines below don't read
    // an older number.
    width_->interpretText();
    height_->interpretText();
    options_.prnWidth = width_->value();
    options_.prnHeight = height_->value();
    options_.prnDPI = DpiOfItem(dpi_->itemIndex());
    QDialog::accept();
}

bool AskCopySize(QWidget* parent, AOptions& options, const std::string& title) {
    TTimeMarkForm form(options, QString::fromStdString(title), parent);
    return ExecPlaced(form, parent) == QDialog::Accepted;
}

}  // namespace ae::ui
