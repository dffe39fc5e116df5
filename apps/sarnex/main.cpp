// Sarnex: the batch filter of AE data files.
#include <QApplication>
#include <QFont>

#include "TMainForm.h"
#include "shell/ui/QSettingsStore.h"
#include "shell/ui/VersionOption.h"

int main(int argc, char** argv) {
    ae::ui::PrepareVersionOption(argc, argv);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    QApplication::setApplicationName(QStringLiteral("AE Sarnel"));
    QApplication::setApplicationVersion(QStringLiteral(AE_VERSION));
    // Declared before the window, which keeps a reference to it, so it is destroyed after the
    // window.
    ae::ui::QSettingsStore settings;
    ae::TMainForm window(settings);
    // A returned status becomes the exit code, and the window is never shown.
    if (auto status = ae::ui::AnswerVersionOption(QApplication::arguments(), window, AE_VERSION)) return *status;
    window.resize(window.FittingSize());
    window.show();
    // mid(1) drops the program name, which AcceptCommandLine does not expect.
    window.AcceptCommandLine(QApplication::arguments().mid(1));
    const int rc = app.exec();
    // Reached only once the event loop has ended, with the window still alive.
    settings.Sync();
    return rc;
}
