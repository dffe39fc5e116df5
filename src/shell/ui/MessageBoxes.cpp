#include "shell/ui/MessageBoxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "shell/LangText.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::ui {
namespace {

MessageBoxHandler& BoxHandler() {
    static MessageBoxHandler h;
    return h;
}

ChoiceHandler& ChoiceHook() {
    static ChoiceHandler h;
    return h;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { BoxHandler() = std::move(handler); }
void SetChoiceHandler(ChoiceHandler handler) { ChoiceHook() = std::move(handler); }

QString CaptionText(const std::string& captionKey) {
    const std::string text = LangText(captionKey);
    if (captionKey == "TITLE_ERROR" && (!LanguageFileLoaded() || text.empty() || text == "[" + captionKey + "]"))
        return QStringLiteral("Ошибка");
    return Q(text);
}

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request, QWidget* parent) {
    if (BoxHandler()) return BoxHandler()(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    if (parent) PlaceDialog(&box, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton MessageBoxByKeys(const std::string& textKey, const std::string& captionKey,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                             QWidget* parent) {
    return ShowMessageBox({Q(LangText(textKey)), CaptionText(captionKey), icon, buttons}, parent);
}

QMessageBox::StandardButton MessageBoxWithText(const QString& text, const std::string& captionKey,
                                               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                               QWidget* parent) {
    return ShowMessageBox({text, CaptionText(captionKey), icon, buttons}, parent);
}

void QtUserPrompt::Message(const std::string& caption, const std::string& text, PromptIcon icon) {
    QMessageBox::Icon i = QMessageBox::Information;
    switch (icon) {
        case PromptIcon::Information: i = QMessageBox::Information; break;
        case PromptIcon::Warning: i = QMessageBox::Warning; break;
        case PromptIcon::Error: i = QMessageBox::Critical; break;
        case PromptIcon::Question: i = QMessageBox::Question; break;
    }
    ShowMessageBox({Q(text), Q(caption), i, QMessageBox::Ok}, parent_);
}

bool QtUserPrompt::AskYesNo(const std::string& caption, const std::string& text) {
    return ShowMessageBox({Q(text), Q(caption), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
                          parent_) == QMessageBox::Yes;
}

bool QtUserPrompt::AskYesNoWarning(const std::string& caption, const std::string& text) {
    return ShowMessageBox({Q(text), Q(caption), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No},
                          parent_) == QMessageBox::Yes;
}

int QtUserPrompt::Choose(const std::string& caption, const std::vector<std::string>& options, int initial) {
    QStringList items;
    for (const auto& o : options) items << Q(o);
    if (ChoiceHook()) return ChoiceHook()(Q(caption), items, initial);
    QDialog dialog(parent_);
    dialog.setWindowTitle(Q(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new TRadioGroup(QString(), items, &dialog);
    group->setItemIndex(initial);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return ExecPlaced(dialog, parent_) == QDialog::Accepted ? group->itemIndex() : -1;
}

}  // namespace ae::ui
