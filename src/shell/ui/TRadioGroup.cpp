/*
 * Shows a list of texts as radio buttons in a grid, with the item index as the button's id in an
 * exclusive group. New items or columns go through rebuild, which recreates the buttons and
 * selects again.
 */
#include "shell/ui/TRadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

namespace ae::ui {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), layout_(new QGridLayout(this)) {
    buttons_.setExclusive(true);
    connect(&buttons_, &QButtonGroup::idClicked, this, [this](int id) { emit itemClicked(id); });
}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : TRadioGroup(parent) {
    setTitle(caption);
    setItems(items);
}

void TRadioGroup::setItems(const QStringList& items) {
    const int old = itemIndex();
    items_ = items;
    rebuild(old >= 0 && old < count() ? old : (count() > 0 ? 0 : -1));
}

void TRadioGroup::rebuild(int select) {
    for (QAbstractButton* b : buttons_.buttons()) {
        buttons_.removeButton(b);
        delete b;
    }
    // Rounds up and fills column by column: five items in two columns give three rows, and item 3
    // lands at row 0, column 1.
    const int rows = (count() + columns_ - 1) / columns_;
    for (int i = 0; i < count(); ++i) {
        auto* b = new QRadioButton(items_[i], this);
        buttons_.addButton(b, i);
        layout_->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
    if (select >= 0) {
        buttons_.button(select)->setChecked(true);
        emit itemClicked(select);
    }
}

int TRadioGroup::itemIndex() const { return buttons_.checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    if (index == itemIndex()) return;
    if (index < 0 || index >= count()) {
        if (QAbstractButton* b = buttons_.checkedButton()) {
            // An exclusive group won't let its checked button be unchecked, so exclusivity is
            // lifted briefly.
            buttons_.setExclusive(false);
            b->setChecked(false);
            buttons_.setExclusive(true);
        }
        return;
    }
    buttons_.button(index)->setChecked(true);
    // setChecked doesn't raise idClicked, so the signal is sent by hand.
    emit itemClicked(index);
}

void TRadioGroup::setColumns(int columns) {
    columns_ = columns < 1 ? 1 : columns;
    rebuild(itemIndex());
}

}  // namespace ae::ui
