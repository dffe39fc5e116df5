/*
 * Shows messages, yes/no questions and radio choices as modal dialogs and returns the answer. The
 * message box functions all end in ShowMessageBox and the choices in ShowChoiceDialog; each of
 * these two first asks a process-wide handler, which can answer without a window being built.
 * QtUserPrompt only converts its std::string arguments and passes them on to these two with its
 * owner.
 */
#include "shell/ui/MessageBoxes.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/LangText.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TRadioGroup.h"

namespace ae::ui {
namespace {

// A static inside the function is built on first use, so a handler can be set even while other
// statics are still being initialised.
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

QString TabbedTextForBox(const QString& text) {
    if (!text.contains(QLatin1Char('\t'))) return text;
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        html += QStringLiteral("<tr>");
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int i = 0; i < cells.size(); ++i) {
            // Escaped before it is wrapped in markup, else a "<" in the text would be read as a
            // tag. Escaping leaves spaces alone, so the count of leading ones below still holds.
            QString cell = cells[i].toHtmlEscaped();
            qsizetype pad = 0;
            while (pad < cell.size() && cell[pad] == QLatin1Char(' ')) ++pad;
            // Only leading spaces are exchanged: for the line "a\t  7" the second cell has pad 2
            // and becomes two figure spaces and "7". Spaces further in stay as they are.
            cell.replace(0, pad, QString(pad, QChar(0x2007)));
            html += QStringLiteral("<td style=\"white-space:pre; padding-right:12px\">") + cell + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString CaptionText(const std::string& captionKey) {
    const std::string text = LangText(captionKey);
    // The title counts as lacking when no file is loaded, when it is empty, or when it is just the
    // key in brackets, "[TITLE_ERROR]". Other keys show whatever LangText returns.
    if (captionKey == "TITLE_ERROR" && (!LanguageFileLoaded() || text.empty() || text == "[" + captionKey + "]"))
        return QStringLiteral("Ошибка");
    return Q(text);
}

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request, QWidget* parent) {
    // The handler gets the text as the caller wrote it, with its tabs, not the table made for
    // display.
    if (BoxHandler()) return BoxHandler()(request);
    QMessageBox box(request.icon, request.caption, TabbedTextForBox(request.text), request.buttons, parent);
    // Must come before exec, which does not return until the box is closed.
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
    // Only a pressed Yes gives true; any other way out of the box counts as no.
    return ShowMessageBox({Q(text), Q(caption), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
                          parent_) == QMessageBox::Yes;
}

bool QtUserPrompt::AskYesNoWarning(const std::string& caption, const std::string& text) {
    return ShowMessageBox({Q(text), Q(caption), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No},
                          parent_) == QMessageBox::Yes;
}

// Leaves section null and withCancel false, so the dialog is not translated and has just OK. The
// user can still close it, which gives -1.
int QtUserPrompt::Choose(const std::string& caption, const std::vector<std::string>& options, int initial) {
    ChoiceDialogDesc desc;
    desc.caption = Q(caption);
    for (const auto& o : options) desc.items << Q(o);
    desc.initial = initial;
    return ShowChoiceDialog(desc, parent_);
}

int ShowChoiceDialog(const ChoiceDialogDesc& desc, QWidget* owner) {
    if (ChoiceHook()) return ChoiceHook()(desc.caption, desc.items, desc.initial);
    QDialog dialog(owner);
    // The object name is what FormSection looks up, so it has to be set before LocalizeForm runs.
    if (desc.section) dialog.setObjectName(QString::fromLatin1(desc.section));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new TRadioGroup(desc.groupCaption, desc.items, &dialog);
    group->setObjectName(QStringLiteral("RadioGroupChoice"));
    group->setColumns(desc.columns);
    group->setItemIndex(desc.initial);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = NamedButton(&dialog, "ButtonOK", "&OK");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(ok);
    if (desc.withCancel) {
        auto* cancel = NamedButton(&dialog, "ButtonCancel", "&Cancel");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        buttons->addWidget(cancel);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Runs once the group and buttons exist and have their names, since it finds them by name.
    if (desc.section) LocalizeForm(&dialog);
    // Set after translation, so the caller's caption wins over a "Caption" in the section.
    dialog.setWindowTitle(desc.caption);
    KeepTitleVisible(&dialog);
    // The index is read while the dialog still lives; its children go with it on return.
    return ExecPlaced(dialog, owner) == QDialog::Accepted ? group->itemIndex() : -1;
}

}  // namespace ae::ui
