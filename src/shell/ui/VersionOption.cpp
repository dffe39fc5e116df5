/*
 * Answers a version request in two steps around the creation of the application object. The first
 * looks at the raw arguments and the environment, the second needs the main window for its caption
 * and returns the exit status.
 */
#include "shell/ui/VersionOption.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shell/LangText.h"

namespace ae::ui {

void PrepareVersionOption(int argc, char** argv) {
    const bool version =
        std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--version") == 0; });
    // A platform the user has chosen stays, and so does a display of either kind; Qt reads the
    // variable when the application object is built.
    if (version && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

std::optional<int> AnswerVersionOption(const QStringList& arguments, const QWidget& window,
                                       const char* version) {
    if (!arguments.mid(1).contains(QStringLiteral("--version"))) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(LanguageFilePath(), ec)) {
        std::fprintf(stderr, "Missing Lang File: %s\n", LanguageFilePath().c_str());
        return 1;
    }
    std::printf("%s %s\n", window.windowTitle().toUtf8().constData(), version);
    return 0;
}

}  // namespace ae::ui
