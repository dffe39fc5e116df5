#include "converters/ui/ConverterProgram.h"

#include <QApplication>

#include <memory>

#include "converters/ui/TConverterWindow.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/QSettingsStore.h"
#include "shell/ui/VersionOption.h"

namespace ae::conv {

int RunConverterProgram(int argc, char** argv, bool aline) {
    ui::PrepareVersionOption(argc, argv);
    QApplication app(argc, argv);
    // The application title; not the display name, which Qt would append to every window title.
    QApplication::setApplicationName(aline ? QStringLiteral("A-Line to DiSP") : QStringLiteral("Spartan to DiSP"));
    ui::QSettingsStore settings;
    ui::QtUserPrompt prompt;
    std::unique_ptr<TConverterWindow> window;
    if (aline) {
        window = std::make_unique<TFPelkor>(settings, prompt);
    } else {
        window = std::make_unique<TFTavrin>(settings, prompt);
    }
    prompt.SetOwner(window.get());
    if (auto answered = ui::AnswerVersionOption(QApplication::arguments(), *window, AE_VERSION)) return *answered;
    // Close, Esc and the title-bar button all end the program.
    QObject::connect(window.get(), &QDialog::finished, &app, &QApplication::quit);
    window->show();
    const int status = app.exec();
    settings.Sync();
    return status;
}

}  // namespace ae::conv
