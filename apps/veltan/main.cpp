// Veltan: the interactive analysis program for AE test data.
#include <QFont>

#include "TVltMain.h"
#include "shell/ui/QSettingsStore.h"

int main(int argc, char** argv) {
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
        window.show();
        rc = app.exec();
    }
    settings.Sync();
    return rc;
}
