#pragma once
// The dialog shown when a ninth frame is drawn: what to do with the existing frames.
#include <QDialog>
#include <QStringList>

#include "shell/UserPrompt.h"

class QLabel;
class QPushButton;
class QWidget;

namespace ae::ui {

class TRadioGroup;

class TFrameFinishForm : public QDialog {
    Q_OBJECT
public:
    // Built-in texts; the language file's section "FrameFinishForm" translates them.
    explicit TFrameFinishForm(QWidget* parent = nullptr);
    TFrameFinishForm(const QString& caption, const QStringList& items, int initial,
                     QWidget* parent = nullptr);

    // The item handed back by OK; -1 until OK is pressed.
    int choice() const { return choice_; }
    TRadioGroup* radioGroup() const { return radioGroup_; }

private:
    QLabel* label_ = nullptr;
    TRadioGroup* radioGroup_ = nullptr;
    QPushButton* okButton_ = nullptr;
    int choice_ = -1;
};

// Shows the dialog modally; the chosen item, or -1 when it is closed without OK.
int ShowFrameFinishForm(QWidget* parent, const QString& caption, const QStringList& items,
                        int initial);

// A UserPrompt whose choices are asked with the frame-finish dialog; messages and questions
// go to `other`.
class TFrameFinishPrompt final : public UserPrompt {
public:
    TFrameFinishPrompt(UserPrompt& other, QWidget* parent) : other_(other), parent_(parent) {}
    void Message(const std::string& caption, const std::string& text, PromptIcon icon) override {
        other_.Message(caption, text, icon);
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        return other_.AskYesNo(caption, text);
    }
    int Choose(const std::string& caption, const std::vector<std::string>& options,
               int initial) override;

private:
    UserPrompt& other_;
    QWidget* parent_;
};

}  // namespace ae::ui
