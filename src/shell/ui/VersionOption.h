#pragma once
// "--version" of the window programs: the main window's caption as the language file gives it
// and the build's version, for users and for checking an installation without a display.
#include <QStringList>
#include <optional>

class QWidget;

namespace ae::ui {

// Before the application object: with "--version" among the arguments and no display, the
// off-screen platform is taken so that the answer needs no display.
void PrepareVersionOption(int argc, char** argv);

// Exit status when "--version" is among the arguments: 0 after printing "CAPTION VERSION" on
// stdout, 1 with a message on stderr when the language file is not where it is looked for.
// Empty when the option is absent.
std::optional<int> AnswerVersionOption(const QStringList& arguments, const QWidget& window,
                                       const char* version);

}  // namespace ae::ui
