// Runs every plot test class off-screen with the English language file.
#include <QApplication>

#include "UiTestMain.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ae::SetLanguageFile(ae::kLangFileEnglish);
    ae::SetPerfLogEcho(false);
    int failed = 0;
    for (const auto& run : ae::test::UiTests()) failed += run(argc, argv);
    return failed == 0 ? 0 : 1;
}
