// Veltan: the interactive analysis program for AE test data.
#include <QFont>
#include <QScreen>

#include "TVltMain.h"
#include "base/ParallelRuns.h"
#include "plots/TLMGraph.h"
#include "shell/ui/QSettingsStore.h"
#include "shell/ui/VersionOption.h"

int main(int argc, char** argv) {
    ae::ui::PrepareVersionOption(argc, argv);
    ae::TVltApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    QApplication::setApplicationName(QString::fromLatin1(ae::kVltCaption));
    QApplication::setApplicationVersion(QStringLiteral(AE_VERSION));
    // The plots draw on the pool's workers: started now, each with the plot font loaded
    // (waited for before the application goes).
    const ae::WorkerWarmUps warming = ae::StartParallelWorkers(&ae::TLMGraph::WarmUpFonts);
    ae::ui::QSettingsStore settings;
    int rc = 0;
    {
        ae::VltStart start;
        start.settings = &settings;
        start.arguments = QApplication::arguments().mid(1);
        ae::TVltMain window(start);
        if (auto status = ae::ui::AnswerVersionOption(QApplication::arguments(), window, AE_VERSION)) return *status;
        // Most of the screen, never below the window's minimum size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.resize((screen->availableGeometry().size() * 0.9).expandedTo(window.minimumSize()));
        window.show();
        rc = app.exec();
    }
    settings.Sync();
    return rc;
}
