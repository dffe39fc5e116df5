#pragma once
// Translation of a window from the current language file. The section is the window's
// object name, or its class name (without namespace) when the file has no such section.
// Keys: "Caption"; <name> for a control's text (edit text, group or radio-group caption,
// label, button, action, menu item, tab of a page); <name>.Hint; <radio group or list>.Items
// ("a|b|c"); <grid>.Cells_<col>_<row>; <status bar>.Panel_<i>; <status bar>.SimpleText.
#include <QString>
#include <QStringList>
#include <string>

class QAction;
class QWidget;

namespace ae::ui {

// What a program translates: the analysis program everything, the converters all but grid
// cells, the filter program neither hints nor status-bar panels.
enum class LocalizeScope { Analysis, Converter, Filter };

// Also makes Qt's own texts (standard buttons, file dialogs) follow the language file.
void LocalizeForm(QWidget* window, LocalizeScope scope = LocalizeScope::Analysis);
// Qt's translations of the current language file's language (Russian: Qt's Russian texts;
// English: Qt's own), when they are installed; LocalizeForm calls it.
void UseQtTranslations();
// Whether Qt's texts are translated now (its "Cancel" is not "Cancel").
bool QtTranslationsLoaded();
// LocalizeForm on every top-level window of the application (after a language change).
void LocalizeAllWindows(LocalizeScope scope);
// The caption of item from section, then its sub-items, depth first.
void LocalizeMenuItem(QAction* item, const std::string& section);
// The section LocalizeForm uses for window; empty when the file has none.
std::string FormSection(const QWidget* window);

// Keys of the window's section, in either language file in the program folder (or in the
// given files), that name no component of the window: "LMWIN_EN.ini: Button1.Hint".
QStringList UnknownSectionKeys(QWidget* window, const QStringList& languageFiles = {});

// LangText as a QString, with line breaks as Qt shows them.
QString LangTextQ(const char* key);
QString LangFormatQ(const char* key, const QString& value);
// Escapes applied and CR LF turned into a plain line feed.
QString LangValueText(const std::string& raw);

}  // namespace ae::ui
