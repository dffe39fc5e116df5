#pragma once
// The test setup dialog: test label and threshold, pressure holds, event times, parametric
// conversion, MONPAC+ and Local/Dynamic settings; opened from and saved to INI files.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "evaluation/ATestSetup.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ae {
class AOptions;
class UserPrompt;
}

namespace ae::ui {

class FieldReader;
class TStringGrid;

class TFTestSetup : public QDialog {
    Q_OBJECT
public:
    // Filled once from setup and the options' event switches. OK, Save and Save as read every
    // field into a copy first; the global setup changes only when all of them convert.
    TFTestSetup(ATestSetup& setup, AOptions& options, UserPrompt& prompt, QWidget* parent = nullptr);

    // The file dialogs; the platform's when empty (tests answer them). An empty path cancels.
    std::function<QString()> askOpenPath;
    std::function<QString()> askSavePath;

    // "Open": loads a file into the dialog's own setup and shows it; false when cancelled or
    // not a test setup ("StrUnknINI"; the dialog stays as it was).
    bool OpenFile();
    // "&Save": after the Yes/No question, the fields into the setup and the setup into its file;
    // without a file name, "Save as".
    bool SaveFile();
    // "Save as": the fields into the setup and the setup into the chosen file.
    bool SaveFileAs();
    // "&OK": the fields into the setup; the dialog closes when they all convert.
    void accept() override;

    TStringGrid* HoldsGrid() const { return grid_; }

private:
    // A double edit keeps the value it was filled with while its text is not edited.
    struct RealField {
        QLineEdit* edit = nullptr;
        QLabel* label = nullptr;
        double value = 0;
        QString shown;
    };

    void BuildControls();
    void FitHoldHeaders();
    void Fill(const ATestSetup& s);
    void SetReal(RealField& f, double v);
    bool ReadReal(FieldReader& r, const RealField& f, double& out, bool nonZero) const;
    // Every field into a copy of the setup; the setup and the event switches take it only when
    // nothing failed.
    bool Transfer();
    bool SaveTo(const std::string& path);
    void SetCaption(const std::string& fileName);

    ATestSetup& setup_;
    AOptions& options_;
    UserPrompt& prompt_;
    ATestSetup own_;           // the setup "Open" loads into
    bool opened_ = false;

    QLabel* labelTestLabel_;
    QLineEdit* testLabel_;
    QLabel* labelTestTH_;
    QSpinBox* testTH_;
    QLabel* labelHolds_;
    TStringGrid* grid_;
    QCheckBox* showHolds_;
    QLabel* labelMPT_;
    QLineEdit* mpt_;
    QLabel* labelLockout_;
    QLineEdit* lockout_;
    QCheckBox* eventView_;
    QCheckBox* shadows_;
    RealField divV_, shiftV_, divP_, shiftP_, exponent_;
    struct Spin {
        QSpinBox* box;
        QLabel* label;
    };
    Spin class1_, class2_, class3_, evalTH_, hiAmp_, sevHits_;
    Spin limit1_, limit2_, limit3_, limit4_, k2_, k3_, k5_;
    QLineEdit* limit4Copy_;
    QLabel* labelK4_;
    QLineEdit* k4_;
    QString k4Shown_;
};

// Modal over parent; true on OK (the setup and the event switches then hold the fields).
bool ShowTestSetupForm(QWidget* parent, ATestSetup& setup, AOptions& options, UserPrompt& prompt);

}  // namespace ae::ui
