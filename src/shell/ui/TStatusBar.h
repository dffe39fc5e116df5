#pragma once
// A status bar with numbered text panels, or one simple text in simple mode.
#include <QStatusBar>
#include <vector>

class QLabel;

namespace ae::ui {

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr, int panels = 1);

    int panelCount() const { return static_cast<int>(panels_.size()); }
    void setPanelCount(int n);
    QString panelText(int i) const;
    void setPanelText(int i, const QString& text);
    // Width in pixels; 0 lets the panel stretch.
    void setPanelWidth(int i, int width);

    bool simplePanel() const { return simple_; }
    void setSimplePanel(bool on);
    QString simpleText() const;
    void setSimpleText(const QString& text);

private:
    std::vector<QLabel*> panels_;
    QLabel* simpleLabel_ = nullptr;
    bool simple_ = false;
};

}  // namespace ae::ui
