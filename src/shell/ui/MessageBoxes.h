#pragma once
// Message boxes with texts from the language file, and the Qt side of UserPrompt.
#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

#include "shell/UserPrompt.h"

namespace ae::ui {

struct MessageBoxRequest {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};
// Answers message boxes instead of showing them (window tests); an empty handler restores
// the real boxes.
using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// A text whose lines hold tabs as a rich-text table, one row a line and one cell a tab-separated
// part, so that columns line up in a box whatever the language's label widths; the spaces
// that pad a number become figure spaces (as wide as a digit). Other texts come back as they are.
QString TabbedTextForBox(const QString& text);
// Shows a box, placed over parent (PlaceDialog), and returns the button pressed. Texts with
// tabs show as TabbedTextForBox gives them.
QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request, QWidget* parent = nullptr);
// The caption of a box: LangText of captionKey; "Ошибка" for a "TITLE_ERROR" the language file
// lacks.
QString CaptionText(const std::string& captionKey);
// LangText of textKey in a box captioned by CaptionText of captionKey.
QMessageBox::StandardButton MessageBoxByKeys(const std::string& textKey, const std::string& captionKey,
                                             QMessageBox::Icon icon = QMessageBox::Information,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QWidget* parent = nullptr);
// A composed text in a box captioned by LangText of captionKey.
QMessageBox::StandardButton MessageBoxWithText(const QString& text, const std::string& captionKey,
                                               QMessageBox::Icon icon = QMessageBox::Information,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QWidget* parent = nullptr);

// A modal choice among radio items, placed over its owner: OK (default) and optionally Cancel.
// Child names, the language-file keys when `section` is given: "RadioGroupChoice",
// "ButtonOK", "ButtonCancel".
struct ChoiceDialogDesc {
    QString caption;
    QStringList items;
    int initial = 0;
    QString groupCaption;
    int columns = 1;
    bool withCancel = false;
    const char* section = nullptr;  // object name and language-file section; null: not translated
};
// The chosen index, or -1 when the dialog is closed without OK.
int ShowChoiceDialog(const ChoiceDialogDesc& desc, QWidget* owner);

// Answers choice dialogs instead of showing them (window tests); empty restores the dialog.
using ChoiceHandler = std::function<int(const QString& caption, const QStringList& options, int initial)>;
void SetChoiceHandler(ChoiceHandler handler);

// UserPrompt over message boxes and a radio-group choice dialog.
class QtUserPrompt final : public UserPrompt {
public:
    explicit QtUserPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    // The window the boxes are placed over (a prompt made before its window).
    void SetOwner(QWidget* parent) { parent_ = parent; }
    void Message(const std::string& caption, const std::string& text, PromptIcon icon) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    bool AskYesNoWarning(const std::string& caption, const std::string& text) override;
    int Choose(const std::string& caption, const std::vector<std::string>& options, int initial) override;

private:
    QWidget* parent_;
};

}  // namespace ae::ui
