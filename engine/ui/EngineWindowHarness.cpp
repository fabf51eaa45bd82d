// Shows the engine window on the simulation kit, as the log window's display
// command shows it, so that its views can be looked at without a station.
// The kit drives the window's own logic, stepping its timers on the kit's
// clock. With --woken the engine runs a short log for 179 s of that clock
// first, so the views show its tables just after the next song was cued;
// then the clock stands still. With --shown-at=X,Y it is shown as the log
// window's display command shows it, at that corner. A test and screenshot
// harness; it is not installed.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"
#include "engine/ui/frmTempoAudioEngine.h"

#include "platform/sorrel/cLogItem.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    frmTempoAudioEngine window;
    TAESim::cTAESimulation sim(4, &window.Logic());
    window.Load();
    if (app.arguments().contains(QStringLiteral("--woken"))) {
        using namespace TAEFunctions;
        sim.AddCart("1001", 200, 180, 8);
        sim.AddCart("VL22", 9, 8);
        sim.AddCart("1002", 190, 170, 12);
        sim.AddCart("1003", 215, 205, 6);
        sim.AddHourStart(0);
        sim.AddItem(itSong, 1, "1001", etAuto)->ItemTitle = QStringLiteral("Morning Song");
        auto link = sim.AddItem(itVoiceLink, 2, "VL22");
        link->ItemTitle = QStringLiteral("Voice link into the news");
        link->Information(2) = 4;
        sim.AddItem(itSong, 3, "1002", etAuto)->ItemTitle = QStringLiteral("Second Song");
        sim.AddItem(itSong, 4, "1003", etAuto)->ItemTitle = QStringLiteral("Third Song");
        gTAE.AudioSettings.AutoDuck = true;
        sim.Wake(tmAutomation);
        TAE_Cue_Next_Item();
        TAE_Go_Pressed(gsLogPanel);
        sim.Run(179);
    }
    // --shown-at=X,Y: shown as the log window's display command shows it, its
    // frame's corner at that point of the screen.
    for (const QString& arg : app.arguments()) {
        if (!arg.startsWith(QLatin1String("--shown-at=")))
            continue;
        const QStringList at = arg.mid(11).split(u',');
        window.ShowAt(QPoint(at.value(0).toInt(), at.value(1).toInt()));
        return app.exec();
    }
    window.move(60, 60);
    window.show();
    return app.exec();
}
