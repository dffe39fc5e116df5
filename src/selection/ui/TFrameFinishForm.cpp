/*
 * Asks the user to pick one item from a radio group and hands back its index. ShowFrameFinishForm
 * builds the dialog, runs it modally and reads the choice; TFrameFinishPrompt converts its strings
 * to Qt's and goes through the same function.
 */
#include "selection/ui/TFrameFinishForm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "selection/SelectionCommands.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::ui {

namespace {

QStringList BuiltInItems() {
    QStringList items;
    for (const auto& s : FrameFinishItems()) items << QString::fromStdString(s);
    return items;
}

}  // namespace

// Delegates to the general constructor with kDeleteAllExceptNew preselected.
TFrameFinishForm::TFrameFinishForm(QWidget* parent)
    : TFrameFinishForm(QString::fromUtf8(kFrameFinishCaption), BuiltInItems(), kDeleteAllExceptNew,
                       parent) {}

TFrameFinishForm::TFrameFinishForm(const QString& caption, const QStringList& items, int initial,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName("FrameFinishForm");
    setWindowTitle(caption);
    setModal(true);

    // Widgets created with `this` as parent are deleted by Qt together with the dialog.
    label_ = new QLabel(QString::fromUtf8(kFrameFinishLabel), this);
    label_->setObjectName("Label1");
    radioGroup_ = new TRadioGroup(QString::fromUtf8(kFrameFinishGroupCaption), items, this);
    radioGroup_->setObjectName("RadioGroup1");
    radioGroup_->setItemIndex(initial);
    okButton_ = new QPushButton("OK", this);
    okButton_->setObjectName("OKButton");
    okButton_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(radioGroup_);
    layout->addWidget(okButton_, 0, Qt::AlignHCenter);

    connect(okButton_, &QPushButton::clicked, this, [this] {
        // Stored before accept() ends exec(), so the caller finds the choice ready. Closing the
        // dialog in another way leaves choice_ at -1.
        choice_ = radioGroup_->itemIndex();
        accept();
    });
    // Comes after the widgets have been created and given their object names.
    LocalizeForm(this);
}

int ShowFrameFinishForm(QWidget* parent, const QString& caption, const QStringList& items,
                        int initial) {
    TFrameFinishForm form(caption, items, initial, parent);
    return form.exec() == QDialog::Accepted ? form.choice() : -1;
}

int TFrameFinishPrompt::Choose(const std::string& caption, const std::vector<std::string>& options,
                               int initial) {
    // Order is kept, so the returned index also applies to `options`.
    QStringList items;
    for (const auto& s : options) items << QString::fromStdString(s);
    return ShowFrameFinishForm(parent_, QString::fromStdString(caption), items, initial);
}

}  // namespace ae::ui
