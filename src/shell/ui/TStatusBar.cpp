/*
 * Keeps one label per numbered panel and one for simple mode, and switches between them by
 * visibility, so the panel texts survive simple mode. A panel index out of range is ignored on
 * writing and reads as an empty text.
 */
#include "shell/ui/TStatusBar.h"

#include <QLabel>

namespace ae::ui {

TStatusBar::TStatusBar(QWidget* parent, int panels) : QStatusBar(parent), simpleLabel_(new QLabel(this)) {
    setSizeGripEnabled(false);
    addWidget(simpleLabel_, 1);
    simpleLabel_->hide();
    setPanelCount(panels);
}

void TStatusBar::setPanelCount(int n) {
    n = n < 0 ? 0 : n;
    while (panelCount() > n) {
        // The status bar drops a deleted child by itself; the vector must be shortened by hand.
        delete panels_.back();
        panels_.pop_back();
    }
    while (panelCount() < n) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        addWidget(label, 1);
        // A panel added during simple mode stays hidden until that mode ends.
        label->setVisible(!simple_);
        panels_.push_back(label);
    }
}

QString TStatusBar::panelText(int i) const {
    return i >= 0 && i < panelCount() ? panels_[static_cast<std::size_t>(i)]->text() : QString();
}

void TStatusBar::setPanelText(int i, const QString& text) {
    if (i >= 0 && i < panelCount()) panels_[static_cast<std::size_t>(i)]->setText(text);
}

void TStatusBar::setPanelWidth(int i, int width) {
    if (i < 0 || i >= panelCount()) return;
    QLabel* label = panels_[static_cast<std::size_t>(i)];
    if (width > 0) {
        label->setFixedWidth(width);
    } else {
        // Lifts both limits that setFixedWidth had set.
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TStatusBar::setSimplePanel(bool on) {
    simple_ = on;
    simpleLabel_->setVisible(on);
    for (QLabel* p : panels_) p->setVisible(!on);
}

QString TStatusBar::simpleText() const { return simpleLabel_->text(); }

void TStatusBar::setSimpleText(const QString& text) { simpleLabel_->setText(text); }

}  // namespace ae::ui
