// Wrenfield: the main window brings the program up from its Load and takes
// it down again from its Unload.
#include "shell/frmMain.h"
#include "general/kzGeneral.h"
#include "general/kzGeneralUi.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QApplication::setApplicationVersion(QStringLiteral("4.0"));
    QApplication::setQuitOnLastWindowClosed(false);
    kzGeneralUi::install();

    auto* window = new frmMain;
    QObject::connect(window, &frmMain::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!window->Load()) {
        delete window;
        return 0;
    }
    const int result = app.exec();
    delete window;
    return result;
}
