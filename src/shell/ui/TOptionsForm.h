#pragma once
// The options dialog of the analysis program: start-up configuration, language, colour
// scheme, point size, protocol file, grids, time axis, parametric records, and the test
// setup's parametric conversion kept in two hidden groups.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace ae {
class AOptions;
class SettingsStore;
class UserPrompt;
}

namespace ae::ui {

class TRadioGroup;

// The test setup's parametric conversion numbers, written back on OK.
struct OptionsParametric {
    double* divV;
    double* shiftV;
    double* divP;
    double* shiftP;
};

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // The controls show the current options. OK reads every field first; a field that does
    // not convert is told and focused and nothing changes. Then the options take the values,
    // the language file follows a changed language, and the options are written to store.
    TOptionsForm(AOptions& options, OptionsParametric parametric, SettingsStore& store, UserPrompt& prompt,
                 QWidget* parent = nullptr);

    // After OK: the language was changed (the caller reloads its texts).
    bool LanguageChanged() const { return languageChanged_; }

    void accept() override;

private:
    struct RealField {
        QLineEdit* edit = nullptr;
        QLabel* label = nullptr;
        double* value = nullptr;
        QString shown;  // the text the field was filled with
    };
    RealField MakeRealField(QWidget* parent, const char* labelName, const char* labelText, const char* editName,
                            double* value);

    AOptions& options_;
    SettingsStore& store_;
    UserPrompt& prompt_;
    bool languageChanged_ = false;

    QTabWidget* tabs_;
    TRadioGroup* startup_;
    TRadioGroup* language_;
    TRadioGroup* scheme_;
    QLabel* pointSizeLabel_;
    QSpinBox* pointSize_;
    QCheckBox* protocol_;
    QCheckBox* grid_;
    QCheckBox* timeAxis_;
    QCheckBox* parametric_;
    QCheckBox* saveOptions_;
    RealField divV_, shiftV_, divP_, shiftP_;
};

// Modal over parent; true on OK.
bool ShowOptionsForm(QWidget* parent, AOptions& options, OptionsParametric parametric, SettingsStore& store,
                     UserPrompt& prompt, bool* languageChanged = nullptr);

}  // namespace ae::ui
