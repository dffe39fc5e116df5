/*
 * Translates a window by building a key from each component's object name and writing the value
 * found in the window's section into its text, hint, items, cells or panels. LocalizeForm settles
 * Qt's own translator first, then the section, then walks the components: menus go to
 * LocalizeMenuItem, types with several keys have branches of their own, and the rest end in
 * SetControlText. A key that is not found leaves the built-in text standing. UnknownSectionKeys
 * spells out the same key forms in lower case to check the files, so a new key form has to be
 * added in both places.
 */
#include "shell/ui/LocalizeForm.h"

#include <SimpleIni.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTranslator>
#include <QWidget>
#include <optional>

#include "shell/LangText.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TStatusBar.h"
#include "shell/ui/TStringGrid.h"

namespace ae::ui {
namespace {

// Cuts the namespace off Qt's class name, as sections are named without it: in
// "ae::ui::TFLastChanges" the last "::" is at 6, so the name starts at 8. A class without Q_OBJECT
// would report its base class here.
std::string ClassName(const QObject* o) {
    std::string name = o->metaObject()->className();
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Nullopt means there is no such key, and callers then leave the text alone. A value that is found
// but empty is still a value and clears the text.
std::optional<QString> Value(const std::string& section, const QString& key) {
    auto v = LangValue(section, key.toStdString());
    if (!v) return std::nullopt;
    return LangValueText(*v);
}

// Components: named objects of the window, and its menu bar named or not; Qt's own parts
// carry "qt_" names.
QList<QObject*> Components(QWidget* window) {
    // findChildren goes down through all levels but leaves out the window itself, which is why
    // LocalizeForm handles "Caption" separately.
    QList<QObject*> out;
    for (QObject* o : window->findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (name.startsWith(QLatin1String("qt_"))) continue;
        // A menu bar may come through with an empty name because its items are looked up by their
        // own names. Users of this list must therefore check for an empty name before building a
        // key from it.
        if (!name.isEmpty() || qobject_cast<QMenuBar*>(o)) out << o;
    }
    return out;
}

// The key of a menu entry: its own name first, else that of the submenu it opens. An empty result
// means the entry has no key and cannot be translated itself.
QString ItemName(const QAction* a) {
    if (!a->objectName().isEmpty()) return a->objectName();
    return a->menu() ? a->menu()->objectName() : QString();
}

// Turns a ".Items" value into its items: "\s" and "\t" replaced, one item per "|".
QStringList ItemsOf(const std::string& raw) {
    std::string s = raw;
    for (auto [from, to] : {std::pair<const char*, const char*>{"\\s", " "}, {"\\t", "\t"}}) {
        // The search resumes one past the replacement, which is a single character, so nothing
        // just inserted is looked at again.
        for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, 2, to);
    }
    // Empty parts are kept, so positions still match item indexes: "a||c" gives three items with
    // an empty one in the middle.
    return QString::fromStdString(s).split(QLatin1Char('|'));
}

// Sets the one text a component shows, by its type. The plain QWidget branch has to stay last,
// since the widget types above it are QWidgets too and would be caught there.
void SetControlText(QObject* o, const QString& v) {
    if (auto* edit = qobject_cast<QLineEdit*>(o)) {
        edit->setText(v);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(o)) {
        plain->setPlainText(v);
    } else if (auto* label = qobject_cast<QLabel*>(o)) {
        label->setText(v);
    } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
        button->setText(v);
    } else if (auto* group = qobject_cast<QGroupBox*>(o)) {
        group->setTitle(v);
    } else if (auto* action = qobject_cast<QAction*>(o)) {
        action->setText(v);
    } else if (auto* bar = qobject_cast<QToolBar*>(o)) {
        bar->setWindowTitle(v);
    } else if (auto* dock = qobject_cast<QDockWidget*>(o)) {
        dock->setWindowTitle(v);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        // A page of a tab control shows its text on its tab.
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is two parents
        // up from the page. A null parent passes through the casts as null, and indexOf confirms
        // that the widget really is a page.
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0) tabs->setTabText(tabs->indexOf(w), v);
    }
}

}  // namespace

// Escapes are applied before the line breaks are converted, so a CR LF they produce is converted
// as well.
QString LangValueText(const std::string& raw) {
    return QString::fromStdString(ApplyEscapes(raw)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString LangTextQ(const char* key) {
    return QString::fromStdString(LangText(key)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Puts value in place of the first "%s" only; a text without one comes back without the value. The
// value goes in as it is, so a "%s" inside it is not expanded.
QString LangFormatQ(const char* key, const QString& value) {
    QString text = LangTextQ(key);
    const int at = static_cast<int>(text.indexOf(QLatin1String("%s")));
    if (at >= 0) text.replace(at, 2, value);
    return text;
}

// The object name is tried before the class name, so windows of one class can have sections of
// their own. An empty result, also given for a null window or when no language file is loaded,
// tells LocalizeForm to leave the window alone.
std::string FormSection(const QWidget* window) {
    if (!window || !LanguageFileLoaded()) return {};
    const std::string byName = window->objectName().toStdString();
    if (!byName.empty() && LangHasSection(byName)) return byName;
    const std::string byClass = ClassName(window);
    return LangHasSection(byClass) ? byClass : std::string();
}

void LocalizeMenuItem(QAction* item, const std::string& section) {
    if (!item) return;
    const QString name = ItemName(item);
    if (!name.isEmpty()) {
        if (auto v = Value(section, name)) {
            item->setText(*v);
            if (item->menu()) item->menu()->setTitle(*v);
        }
    }
    // The submenu is walked even when the entry itself has no name or no translation, so a gap in
    // the file does not cut off the entries below it.
    if (QMenu* sub = item->menu())
        for (QAction* a : sub->actions()) LocalizeMenuItem(a, section);
}

void UseQtTranslations() {
    static QString applied;  // language file the translator was chosen for
    static QTranslator* translator = nullptr;
    const QString path = QString::fromStdString(LanguageFilePath());
    // LocalizeForm comes here for each window, so an unchanged path ends the call at once. Without
    // an application object nothing is recorded, and a later call tries again.
    if (path == applied || !QCoreApplication::instance()) return;
    // Recorded before loading, so a translation that cannot be loaded is not looked for again
    // until the path changes.
    applied = path;
    // The old translator goes before the new language is judged; on a change from Russian to
    // English this alone brings back Qt's own texts.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (!path.endsWith(QLatin1String(kLangFileRussian), Qt::CaseInsensitive)) return;
    auto* t = new QTranslator(QCoreApplication::instance());
    // The parts combine to a file name such as "qtbase_ru.qm" in Qt's translations folder.
    if (t->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t);
        translator = t;
    } else {
        delete t;
    }
}

bool QtTranslationsLoaded() {
    // translate returns the source text when no translator knows it, so an unchanged "Cancel"
    // means none is in effect.
    return QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel");
}

void LocalizeForm(QWidget* window, LocalizeScope scope) {
    // Done before the section is checked, so that Qt's texts follow the language even if this
    // window has no section.
    UseQtTranslations();
    const std::string section = FormSection(window);
    if (section.empty()) return;
    const bool hints = scope != LocalizeScope::Filter;
    const bool cells = scope != LocalizeScope::Converter;
    const bool panels = scope != LocalizeScope::Filter;

    if (auto caption = Value(section, QStringLiteral("Caption"))) window->setWindowTitle(*caption);

    for (QObject* o : Components(window)) {
        const QString name = o->objectName();
        // Hints come before the type branches because many of those end in continue and would skip
        // them.
        if (hints && !name.isEmpty()) {
            if (auto hint = Value(section, name + QLatin1String(".Hint"))) {
                if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(*hint);
                if (auto* a = qobject_cast<QAction*>(o)) a->setToolTip(*hint);
            }
        }
        if (auto* bar = qobject_cast<QMenuBar*>(o)) {
            for (QAction* a : bar->actions()) LocalizeMenuItem(a, section);
            continue;
        }
        // Serves menus outside a menu bar, such as context menus. A named menu inside a bar may be
        // walked a second time, with the same result.
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            for (QAction* a : menu->actions()) LocalizeMenuItem(a, section);
            continue;
        }
        if (auto* grid = qobject_cast<TStringGrid*>(o)) {
            // Only cells that exist now are asked for, so the grid needs its size before this
            // call. Column comes first: column 2, row 0 is ".Cells_2_0".
            if (cells)
                for (int c = 0; c < grid->colCount(); ++c)
                    for (int r = 0; r < grid->gridRowCount(); ++r)
                        if (auto v = Value(section, name + QStringLiteral(".Cells_%1_%2").arg(c).arg(r)))
                            grid->setCell(c, r, *v);
            continue;
        }
        if (auto* status = qobject_cast<TStatusBar*>(o)) {
            if (panels) {
                for (int i = 0; i < status->panelCount(); ++i)
                    if (auto v = Value(section, name + QStringLiteral(".Panel_%1").arg(i))) status->setPanelText(i, *v);
                if (status->simplePanel())
                    if (auto v = Value(section, name + QLatin1String(".SimpleText"))) status->setSimpleText(*v);
            }
            continue;
        }
        if (auto* combo = qobject_cast<QComboBox*>(o)) {
            auto items = LangValue(section, (name + QLatin1String(".Items")).toStdString());
            if (items && !items->empty()) {
                // Renaming the current item would otherwise signal a text change, as if the user
                // had picked something.
                const QSignalBlocker quiet(combo);
                const QStringList texts = ItemsOf(*items);
                // Renames items in place, so the selection and item data stay. The shorter list
                // decides: with three items and "a|b" the third keeps its text, and surplus texts
                // are dropped.
                for (int i = 0; i < combo->count() && i < texts.size(); ++i) combo->setItemText(i, texts[i]);
            }
            continue;
        }
        const auto v = Value(section, name);
        if (!v) continue;
        if (auto* radio = qobject_cast<TRadioGroup*>(o)) {
            radio->setTitle(*v);
            auto items = LangValue(section, (name + QLatin1String(".Items")).toStdString());
            if (items && !items->empty()) {
                const QSignalBlocker quiet(radio);
                radio->setItems(ItemsOf(*items));
            }
            continue;
        }
        SetControlText(o, *v);
    }
}

void LocalizeAllWindows(LocalizeScope scope) {
    // Popup menus are top-level widgets too, but their entries are translated with the window that
    // owns them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !qobject_cast<QMenu*>(w)) LocalizeForm(w, scope);
}

QStringList UnknownSectionKeys(QWidget* window, const QStringList& languageFiles) {
    QStringList unknown;
    if (!window) return unknown;
    QStringList files = languageFiles;
    if (files.isEmpty()) {
        const QString folder = QString::fromStdString(ProgramFolder());
        files << folder + QLatin1String(kLangFileEnglish) << folder + QLatin1String(kLangFileRussian);
    }
    // Every key a component of this window can take, lower-cased as INI keys compare.
    QSet<QString> known{QStringLiteral("caption")};
    for (QObject* o : Components(window)) {
        const QString name = o->objectName().toLower();
        if (name.isEmpty()) continue;
        known << name << name + QLatin1String(".hint");
        if (qobject_cast<TRadioGroup*>(o) || qobject_cast<QComboBox*>(o)) known << name + QLatin1String(".items");
        if (auto* grid = qobject_cast<TStringGrid*>(o))
            for (int c = 0; c < grid->colCount(); ++c)
                for (int r = 0; r < grid->gridRowCount(); ++r) known << name + QStringLiteral(".cells_%1_%2").arg(c).arg(r);
        if (auto* status = qobject_cast<TStatusBar*>(o)) {
            for (int i = 0; i < status->panelCount(); ++i) known << name + QStringLiteral(".panel_%1").arg(i);
            // Known whether or not the bar is in simple mode, just as hints are listed whatever
            // the scope: the check asks what a key names, not whether it is used now.
            known << name + QLatin1String(".simpletext");
        }
    }
    for (const QString& file : files) {
        // Reads each file itself, as UTF-8, because the files to check need not be the language
        // file now loaded.
        CSimpleIniA ini(true);
        // A negative result is an error; it becomes a line of the report and the other files are
        // still checked.
        if (ini.LoadFile(file.toStdString().c_str()) < 0) {
            unknown << file + QLatin1String(": cannot be read");
            continue;
        }
        std::string section = window->objectName().toStdString();
        // Chosen anew for each file, as one may have a section for the object name and another
        // only for the class. If neither exists, there are no keys and the file adds nothing.
        if (section.empty() || !ini.GetSection(section.c_str())) section = ClassName(window);
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.c_str(), keys);
        // Puts the keys in file order, so the report can be followed down the file.
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        for (const auto& k : keys) {
            const QString key = QString::fromUtf8(k.pItem);
            if (!known.contains(key.toLower())) unknown << QFileInfo(file).fileName() + QLatin1String(": ") + key;
        }
    }
    return unknown;
}

}  // namespace ae::ui
