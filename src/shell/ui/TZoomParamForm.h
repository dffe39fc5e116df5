#pragma once
// The zoom dialog: the time window typed as two whole numbers of seconds.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ae {
class AOptions;
class UserPrompt;
}

namespace ae::ui {

class TZoomParamForm : public QDialog {
    Q_OBJECT
public:
    TZoomParamForm(AOptions& options, UserPrompt& prompt, QWidget* parent = nullptr);

    QLineEdit* MinimumEdit() const { return editMin_; }
    QLineEdit* MaximumEdit() const { return editMax_; }

    // OK: both numbers read first; a wrong one is told, focused, and nothing changes.
    void accept() override;

private:
    AOptions& options_;
    UserPrompt& prompt_;
    QLineEdit* editMin_;
    QLineEdit* editMax_;
};

// Modal over parent; true when OK set the time window (pushed on the zoom stack).
bool ShowZoomParamForm(QWidget* parent, AOptions& options, UserPrompt& prompt);

}  // namespace ae::ui
