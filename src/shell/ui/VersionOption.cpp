#include "shell/ui/VersionOption.h"

#include <QWidget>
#include <cstdio>
#include <filesystem>

#include "shell/LangText.h"

namespace ae::ui {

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
