#pragma once
// The converter window shared by Pelkor (A-Line PCI → DiSP) and Tavrin (Spartan 3000 →
// DiSP): source and destination, the five acquisition parameters, progress, options and
// about box. Settings live under the converter's own key.
#include <QDialog>
#include <QString>

#include "converters/Converters.h"
#include "shell/SettingsStore.h"
#include "shell/UserPrompt.h"
#include "shell/ui/DialogKit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ae::ui {
class TRadioGroup;
}

namespace ae::conv {

// What differs between the two converter programs.
struct ConverterTraits {
    ConverterKind kind;
    const char* objectName;     // language-file section
    const char* caption;        // built-in window caption
    const char* settingsKey;    // per-user settings key
    const char* sourceFilter;   // open dialog file types
    ui::AboutBoxDesc about;
};

extern const ConverterTraits kPelkorTraits;
extern const ConverterTraits kTavrinTraits;

// Registry values of both converters.
inline constexpr const char* kValueSaveConfig = "SaveConfig";
inline constexpr const char* kValueLanguage = "ProgramLanguage";

class TConverterWindow : public QDialog {
    Q_OBJECT
public:
    TConverterWindow(const ConverterTraits& traits, SettingsStore& settings, UserPrompt& prompt,
                     QWidget* parent = nullptr);
    ~TConverterWindow() override;

    int Language() const { return language_; }
    bool SaveOnExit() const { return saveOnExit_; }
    const ConverterTraits& Traits() const { return traits_; }

public slots:
    void Run();
    void ChooseSource();
    void ChooseDest();
    void ShowOptions();
    void ShowAbout();

protected:
    // The file dialogs; an empty text when the user cancels. Tests replace them.
    virtual QString AskSourcePath(const QString& current);
    virtual QString AskDestPath(const QString& current);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void Localize();
    QString DialogFilter(const char* dialog, const char* builtIn) const;
    void UseLanguage(int language);
    void WriteSettings();

    const ConverterTraits& traits_;
    SettingsStore& settings_;
    UserPrompt& prompt_;
    int language_ = 0;
    bool saveOnExit_ = true;
    bool running_ = false;

    QLineEdit* editSource_ = nullptr;
    QLineEdit* editDest_ = nullptr;
    QLineEdit* editTH_ = nullptr;
    QLineEdit* editGain_ = nullptr;
    QLineEdit* editPDT_ = nullptr;
    QLineEdit* editHDT_ = nullptr;
    QLineEdit* editLOCK_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* runButton_ = nullptr;
};

// Options dialog: language and "Save Options on Exit".
class TFOption : public QDialog {
    Q_OBJECT
public:
    TFOption(int language, bool saveOnExit, QWidget* parent = nullptr);
    int Language() const;
    bool SaveOnExit() const;

private:
    ui::TRadioGroup* group_ = nullptr;
    QCheckBox* save_ = nullptr;
};

// The two programs' windows.
class TFPelkor : public TConverterWindow {
    Q_OBJECT
public:
    TFPelkor(SettingsStore& settings, UserPrompt& prompt, QWidget* parent = nullptr)
        : TConverterWindow(kPelkorTraits, settings, prompt, parent) {}
};

class TFTavrin : public TConverterWindow {
    Q_OBJECT
public:
    TFTavrin(SettingsStore& settings, UserPrompt& prompt, QWidget* parent = nullptr)
        : TConverterWindow(kTavrinTraits, settings, prompt, parent) {}
};

}  // namespace ae::conv
