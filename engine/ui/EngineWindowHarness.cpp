// Shows the engine window on the simulation kit, as the log window's display
// command shows it, so that its views can be looked at without a station.
// A test and screenshot harness; it is not installed.
#include "engine/sim/TAESimulation.h"
#include "engine/ui/frmTempoAudioEngine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TAESim::cTAESimulation sim;
    frmTempoAudioEngine window;
    window.Load();
    window.move(60, 60);
    window.show();
    return app.exec();
}
