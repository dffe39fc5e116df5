#pragma once
// The converter programs' platform pieces: per-user settings in QSettings and message boxes.
#include "shell/SettingsStore.h"
#include "shell/UserPrompt.h"

class QWidget;

namespace ae::conv {

// Key paths "Software\Quorvel\AELumetra\<Program>" map to QSettings("Quorvel",
// "AELumetra"), group <Program>; values are kept as text.
class QtSettingsStore final : public SettingsStore {
public:
    std::optional<std::string> ReadText(const std::string& keyPath,
                                        const std::string& name) const override;
    void WriteText(const std::string& keyPath, const std::string& name,
                   const std::string& value) override;
    std::vector<std::string> ValueNames(const std::string& keyPath) const override;
};

// Message boxes with one OK button over a parent window.
class MessageBoxPrompt final : public UserPrompt {
public:
    explicit MessageBoxPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Message(const std::string& caption, const std::string& text, PromptIcon icon) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    int Choose(const std::string& caption, const std::vector<std::string>& options,
               int initial) override;

private:
    QWidget* parent_;
};

// Runs one converter program: application title, window, event loop.
int RunConverterProgram(int argc, char** argv, bool aline);

}  // namespace ae::conv
