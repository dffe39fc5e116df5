/*
 * Connects the converter windows to Qt: settings go through QSettings, questions through modal
 * dialogs, and RunConverterProgram ties both to a window and the event loop. The store keeps no
 * state of its own; each call opens QSettings and selects the group again. The prompt holds a
 * plain pointer to its parent window, which it does not own.
 */
#include "converters/ui/ConverterPlatform.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>

#include "converters/ui/TConverterWindow.h"

namespace ae::conv {

namespace {

// Only the last part of the path counts: "A\B\Prog" and "C/Prog" both give "Prog" and so share one
// group.
QString Group(const std::string& keyPath) {
    const std::size_t slash = keyPath.find_last_of("\\/");
    return QString::fromStdString(slash == std::string::npos ? keyPath : keyPath.substr(slash + 1));
}

}  // namespace

std::optional<std::string> QtSettingsStore::ReadText(const std::string& keyPath,
                                                     const std::string& name) const {
    QSettings s(QStringLiteral("Quorvel"), QStringLiteral("AELumetra"));
    s.beginGroup(Group(keyPath));
    const QString key = QString::fromStdString(name);
    // Tells a missing value from a stored empty text: the first gives nullopt, the second an empty
    // string.
    if (!s.contains(key)) return std::nullopt;
    return s.value(key).toString().toStdString();
}

void QtSettingsStore::WriteText(const std::string& keyPath, const std::string& name,
                                const std::string& value) {
    QSettings s(QStringLiteral("Quorvel"), QStringLiteral("AELumetra"));
    s.beginGroup(Group(keyPath));
    s.setValue(QString::fromStdString(name), QString::fromStdString(value));
}

std::vector<std::string> QtSettingsStore::ValueNames(const std::string& keyPath) const {
    QSettings s(QStringLiteral("Quorvel"), QStringLiteral("AELumetra"));
    s.beginGroup(Group(keyPath));
    std::vector<std::string> names;
    for (const QString& k : s.childKeys()) names.push_back(k.toStdString());
    // Sorting by bytes gives callers an order that does not depend on how the settings backend
    // lists its keys.
    std::sort(names.begin(), names.end());
    return names;
}

void MessageBoxPrompt::Message(const std::string& caption, const std::string& text,
                               PromptIcon icon) {
    const QString c = QString::fromStdString(caption), t = QString::fromStdString(text);
    switch (icon) {
    case PromptIcon::Error: QMessageBox::critical(parent_, c, t); break;
    case PromptIcon::Warning: QMessageBox::warning(parent_, c, t); break;
    default: QMessageBox::information(parent_, c, t); break;
    }
}

bool MessageBoxPrompt::AskYesNo(const std::string& caption, const std::string& text) {
    // Anything other than Yes, including closing the box, counts as no.
    return QMessageBox::question(parent_, QString::fromStdString(caption),
                                 QString::fromStdString(text)) == QMessageBox::Yes;
}

// Returns the index of the chosen option, or -1 when cancelled. The dialog hands back text rather
// than a position, and the lookup finds the first match, so option texts need to be distinct.
int MessageBoxPrompt::Choose(const std::string& caption, const std::vector<std::string>& options,
                             int initial) {
    QStringList items;
    for (const auto& o : options) items << QString::fromStdString(o);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent_, QString::fromStdString(caption),
                                                 QString(), items, initial, false, &ok);
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

int RunConverterProgram(int argc, char** argv, bool aline) {
    // Has to exist before any widget is created.
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(aline ? QStringLiteral("A-Line to DiSP")
                                                  : QStringLiteral("Spartan to DiSP"));
    // Settings and prompt are declared before the window, which receives both, so they are
    // destroyed after it.
    QtSettingsStore settings;
    MessageBoxPrompt prompt;
    std::unique_ptr<TConverterWindow> window;
    if (aline) {
        window = std::make_unique<TFPelkor>(settings, prompt);
    } else {
        window = std::make_unique<TFTavrin>(settings, prompt);
    }
    // The window needs the prompt at construction, so the prompt starts without a parent and gets
    // it only now.
    prompt.SetParent(window.get());
    // Close, Esc and the title-bar button all end the program.
    QObject::connect(window.get(), &QDialog::finished, &app, &QApplication::quit);
    window->show();
    return app.exec();
}

}  // namespace ae::conv
