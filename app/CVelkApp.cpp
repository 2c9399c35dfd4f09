#include "app/CVelkApp.h"

#include "app/CMainFrame.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"

#include <QApplication>

QString CVelkApp::programDirectory(const QString &programPath)
{
    const int cut = programPath.lastIndexOf('/');
    return cut < 0 ? QStringLiteral("./") : programPath.left(cut + 1);
}

int CVelkApp::run(int argc, char **argv)
{
    QApplication app(argc, argv);
    g_appDir = programDirectory(QCoreApplication::applicationFilePath());
    IniSettingsStore store(IniSettingsStore::defaultPath());
    setSettingsStore(&store);
    CMainFrame frame;
    frame.show();
    const int rc = app.exec();
    setSettingsStore(nullptr);
    return rc;
}
