/*
 * Replaces the texts of a converter window with those from the current language file. A section is
 * chosen by the window's object name or, failing that, its class name, and each child widget then
 * looks up its own object name as a key. Whatever has no entry keeps its present text, so a
 * partial or absent language file is harmless.
 */
#include "converters/ui/ConverterLocalize.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <SimpleIni.h>

#include <filesystem>
#include <string>

#include "shell/LangText.h"

namespace ae::conv {

namespace {

QString Text(const char* value) { return QString::fromStdString(ApplyEscapes(value)); }

// Radio items: "\s" and "\t" only, one item per "|".
QStringList Items(const char* value) {
    std::string v = value;
    for (auto [from, to] : {std::pair<const char*, const char*>{"\\s", " "}, {"\\t", "\t"}}) {
        // Each two-character escape shrinks to one character, so stepping by one continues just
        // behind the replacement.
        for (std::size_t p = 0; (p = v.find(from, p)) != std::string::npos; p += 1) v.replace(p, 2, to);
    }
    return QString::fromStdString(v).split(QLatin1Char('|'));
}

}  // namespace

void LocalizeConverterForm(QWidget* window) {
    if (!window) return;
    const std::string& path = LanguageFilePath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return;
    CSimpleIniA ini;
    // Set before loading so the file is read as UTF-8, the encoding QString::fromStdString
    // expects.
    ini.SetUnicode(true);
    if (ini.LoadFile(path.c_str()) < 0) return;

    std::string section = window->objectName().toStdString();
    if (ini.GetSection(section.c_str()) == nullptr) {
        std::string cls = window->metaObject()->className();
        // Drops the namespace: a class name "ae::conv::TFPelkor" selects section "TFPelkor".
        const std::size_t colon = cls.rfind(':');
        section = colon == std::string::npos ? cls : cls.substr(colon + 1);
        if (ini.GetSection(section.c_str()) == nullptr) return;
    }
    // Points into section, which must stay unchanged from here on.
    const char* s = section.c_str();
    if (const char* caption = ini.GetValue(s, "Caption")) window->setWindowTitle(Text(caption));

    for (QWidget* w : window->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty()) continue;
        // Looked up before the text, so a widget with only a hint entry still gets it.
        if (const char* hint = ini.GetValue(s, (name + ".Hint").c_str())) w->setToolTip(Text(hint));
        const char* value = ini.GetValue(s, name.c_str());
        if (!value) continue;
        if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(Text(value));
            const char* items = ini.GetValue(s, (name + ".Items").c_str());
            if (items && *items) {
                const QStringList list = Items(items);
                const auto radios = group->findChildren<QRadioButton*>();
                // Items pair with radio buttons by position; surplus buttons keep their text and
                // surplus items are ignored.
                for (int i = 0; i < radios.size() && i < list.size(); ++i) radios[i]->setText(list[i]);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setText(Text(value));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(Text(value));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Overwrites the field's content, so localize before filling in an edit whose name has
            // a key.
            edit->setText(Text(value));
        }
    }
}

}  // namespace ae::conv
