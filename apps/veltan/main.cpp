// Veltan: the interactive analysis program for AE test data.
#include <QFont>
#include <QScreen>

#include "TVltMain.h"
#include "shell/ui/QSettingsStore.h"
#include "shell/ui/VersionOption.h"

// Builds the main window on a settings store declared outside the window's block so that it
// outlives it, runs the event loop and returns its exit code.
int main(int argc, char** argv) {
    ae::ui::PrepareVersionOption(argc, argv);
    ae::TVltApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    QApplication::setApplicationName(QString::fromLatin1(ae::kVltCaption));
    QApplication::setApplicationVersion(QStringLiteral(AE_VERSION));
    ae::ui::QSettingsStore settings;
    int rc = 0;
    {
        ae::VltStart start;
        start.settings = &settings;
        start.arguments = QApplication::arguments().mid(1);
        ae::TVltMain window(start);
        // A status ends the program here, before the window is shown or the event loop starts.
        if (auto status = ae::ui::AnswerVersionOption(QApplication::arguments(), window, AE_VERSION)) return *status;
        // Most of the screen, never below the window's minimum size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.resize((screen->availableGeometry().size() * 0.9).expandedTo(window.minimumSize()));
        window.show();
        rc = app.exec();
    }
    // The window is destroyed by now, and its shutdown writes the options at destruction at the
    // latest, so syncing earlier could miss them.
    settings.Sync();
    return rc;
}
