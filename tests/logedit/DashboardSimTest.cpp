// The dashboard widget as the log window hosts it: its Standby face, and the
// engine woken on the simulation kit filling the rows, counting down, and
// taking GO, pause and the mode buttons through the dispatcher. Also writes
// the dashboard's screenshots to <build>/screens.
#include "SimDashHost.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "logedit/DashImages.h"
#include "logedit/DashLogWindow.h"
#include "logview/frmLogDisplay.h"
#include "platform/gadwall/cGeneralFunctions.h"

#include "platform/sorrel/peak/cPeakFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <QApplication>
#include <QLabel>
#include <cmath>

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

// Grabs the widget as it is now painted and writes it to the screenshots folder, creating that
// folder if needed. The image format follows the suffix of name, so the name must carry one. The
// result of the write is not checked: a screenshot that cannot be saved does not fail a test.
void save(QWidget& w, const QString& name)
{
    const QString dir = QStringLiteral(KZ_SCREENS_DIR);
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name);
}

// Three songs in an automatic hour, the first one started by GO.
struct Woken {
    // The order of these members matters. The host keeps hold of the simulation and the dashboard
    // of the host, so they are built in this order and destroyed in reverse, with the dashboard
    // going first.
    cTAESimulation sim;
    SimDashHost host{sim};
    uDashboard dash{host};
    std::shared_ptr<cLogItem> songs[3];

    // Builds the whole scene but starts nothing: carts first, then the log items that refer to
    // them, then the dashboard, and last the engine in the given mode. Tests that need a song on
    // air call go() afterwards.
    explicit Woken(int32_t Mode = tmAutomation)
    {
        sim.AddCart("1001", 200, 180, 12);
        sim.AddCart("1002", 190, 170, 8);
        sim.AddCart("1003", 180, 160);
        const float lengths[3] = {180, 170, 160};
        const char* refs[3] = {"1001", "1002", "1003"};
        for (int i = 0; i < 3; ++i) {
            auto& c = *sim.Carts->Carts[refs[i]];
            // The marker lies before the end of the audio, so each song hands over early: cart
            // 1001 is 200 s long but its marker is at 180 s. Countdowns in the tests run to the
            // marker, while seeking uses the full 200 s.
            c.MarkerPosition(1) = lengths[i];
            c.EndPoint(1) = c.Length(1);
            c.EndingType = i == 2 ? endEnds : endFades;
        }
        sim.Carts->Carts["1001"]->Title = "Harbour Lights";
        sim.Carts->Carts["1001"]->Artist(1) = "The Tidewater Band";
        sim.Carts->Carts["1002"]->Title = "Morning Train";
        sim.Carts->Carts["1003"]->Title = "Slow River";
        sim.AddHourStart(0);
        // The hour start's action sets the show's title when GO starts the hour.
        sim.Log->Items.begin()->second->ItemTitle = "Morning Show";
        songs[0] = sim.AddItem(itSong, 1, "1001", etSegue);
        songs[1] = sim.AddItem(itSong, 2, "1002", etSegue);
        songs[2] = sim.AddItem(itSong, 3, "1003", etAuto);
        songs[0]->ItemTitle = "Harbour Lights";
        songs[0]->ArtistName(1) = "The Tidewater Band";
        songs[1]->ItemTitle = "Morning Train";
        songs[1]->ArtistName(1) = "Ada Quill";
        songs[2]->ItemTitle = "Slow River";
        songs[2]->ArtistName(1) = "Ada Quill";
        songs[2]->StudioNotes = "Back-announce the competition";
        // 36000 is 10:00:00 in seconds of the day. Each start adds the previous song's marker time
        // and not its full length, giving 36000, 36180 and 36350.
        float start = 36000;
        for (int i = 0; i < 3; ++i) {
            songs[i]->EstimatedLength = static_cast<int32_t>(lengths[i]);
            songs[i]->EstimatedStartDateTime = {sim.Clock.Day, start};
            start += lengths[i];
        }
        host.setDashboard(&dash);
        dash.resize(900, 420);
        // The dashboard is tied to the engine window before the engine wakes. The mode change is
        // still passed on by hand below, so the display matches Mode whatever the waking did.
        dash.BindEngineWindow(&sim.Window);
        sim.Wake(Mode);
        // What the hour-start action would set.
        clsTAE->CurrentHourStart = {sim.Clock.Day, 36000};
        clsTAE->ShowTitle = "Morning Show";
        dash.frmTAE_ModeChanged(Mode, false);
        // Drops what the set-up itself made the host record, so that tests can compare the
        // complete list of calls and not just search it.
        host.calls.clear();
    }
    // Cues the first song, presses GO and runs the action that the click only queued. It must be
    // called before the clock is moved, since the tests count their seconds from here. The ASSERT
    // lines leave only this method, not the test that called it.
    void go()
    {
        ASSERT_EQ(TAE_Cue_Next_Item(), 0);
        dash.hovDashGo_Click();
        // The click is recorded as a waiting action and has not yet run. Reading with value(0)
        // gives an empty string if nothing was recorded, so a lost click fails the comparison and
        // does not stop the program.
        ASSERT_EQ(host.actions.value(0), "5 wait");
        ASSERT_TRUE(host.runDeferred());
        ASSERT_TRUE(host.dispatcher->Trace.contains("Action:GO!"));
        // The GO entry is removed so that later checks see only the actions of the test itself.
        host.actions.clear();
    }
};

TEST(DashboardStandby, ShowsEmptyRowsTheStandbyLabelAndTheStandbyTopBar)
{
    // A host without the simulation kit, so the dashboard is seen here as it looks when no engine
    // has been woken.
    StandbyDashHost host;
    uDashboard dash(host);
    dash.resize(900, 420);
    dash.show();
    dash.UpdateDashDisplay();
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(dash.DashLogItem(i)) << i;
    EXPECT_FALSE(dash.lblDashStandby->isHidden());
    EXPECT_EQ(dash.lblDashStandby->text(), "Standby");
    EXPECT_TRUE(dash.lblDashRunningInfo->text().isEmpty());
    EXPECT_TRUE(dash.hovDashGo->isHidden());
    EXPECT_TRUE(dash.hovDashPause->isHidden());
    EXPECT_TRUE(dash.hovLiveMode->isHidden());
    EXPECT_TRUE(dash.hovAutoFadeMode->isHidden());
    EXPECT_FALSE(dash.hovAutoMode->isHidden());
    EXPECT_EQ(dash.hovAutoMode->Caption(), "Preview Auto");
    EXPECT_TRUE(dash.hovOnAir->isHidden());
    EXPECT_EQ(dash.hovOnAir->Caption(), "Off-Air");
    // The mode buttons do nothing without a running engine's consent here:
    // Auto on Standby asks the dispatcher for Auto, which the engine refuses.
    save(dash, QStringLiteral("40-dashboard-standby.png"));
}

TEST(DashboardWoken, RowsFillFromTheEngineAndTheLog)
{
    Woken w;
    w.go();
    w.host.run(20);
    const auto now = w.dash.DashLogItem(1);
    ASSERT_TRUE(now);
    // Rows are matched to songs by Reference, so the check holds whether or not the dashboard
    // returns the same object as the log.
    EXPECT_DOUBLE_EQ(now->Reference, w.songs[0]->Reference);
    ASSERT_TRUE(w.dash.DashLogItem(2));
    EXPECT_DOUBLE_EQ(w.dash.DashLogItem(2)->Reference, w.songs[1]->Reference);
    ASSERT_TRUE(w.dash.DashLogItem(3));
    EXPECT_DOUBLE_EQ(w.dash.DashLogItem(3)->Reference, w.songs[2]->Reference);
    // Rows are numbered from 1 to 3. The numbers just outside that range must give an empty result
    // and not fail.
    EXPECT_FALSE(w.dash.DashLogItem(0));
    EXPECT_FALSE(w.dash.DashLogItem(4));
    // isHidden() reads the widget's own flag. isVisible() would be false for every part here,
    // because this dashboard is never shown on the screen.
    EXPECT_TRUE(w.dash.lblDashStandby->isHidden());
    EXPECT_FALSE(w.dash.hovDashGo->isHidden());
    EXPECT_TRUE(w.dash.lblDashRunningInfo->text().startsWith("10:00, "));
    EXPECT_TRUE(w.dash.lblDashRunningInfo->text().endsWith(": Morning Show"));
    EXPECT_TRUE(w.dash.hovDashDump[1]->isEnabled());
    EXPECT_TRUE(w.dash.hovDashPause->isEnabled());
    EXPECT_FALSE(w.dash.hovDashPause->Value());
    // Row 1 is drawn in the song colour with the player's letter.
    const QImage& row1 = w.dash.picDashLog[1]->Image;
    ASSERT_FALSE(row1.isNull());
    // The sample is taken near the top edge, halfway across, where the row's background is
    // expected and not its text.
    EXPECT_EQ(row1.pixelColor(row1.width() / 2, 2), DashImages::Colour(0xF5E6D2));
    // The countdown counts the engine's time to the segue.
    EXPECT_EQ(w.dash.Timing().Countdown, "2:40");

    // The next song takes row 1 once the first has segued into it.
    w.host.run(165);
    // By now 185 s have passed since GO, 5 s beyond the first marker. The two remaining songs have
    // each moved up a row, and as no fourth item follows, row 3 is empty.
    ASSERT_TRUE(w.dash.DashLogItem(1));
    EXPECT_DOUBLE_EQ(w.dash.DashLogItem(1)->Reference, w.songs[1]->Reference);
    EXPECT_DOUBLE_EQ(w.dash.DashLogItem(2)->Reference, w.songs[2]->Reference);
    EXPECT_FALSE(w.dash.DashLogItem(3));
}

TEST(DashboardWoken, CountdownTurnsYellowThenRedBeforeTheSegue)
{
    Woken w;
    w.go();
    // 172 s into the song leaves 180 - 172 = 8 s to the marker, which is close enough for the
    // large number to replace the small countdown label. Five seconds later 3 s are left and the
    // shape changes again.
    w.host.run(172);
    EXPECT_EQ(w.dash.Timing().CurrentShape, 3);
    EXPECT_EQ(w.dash.Timing().LargeText, "8");
    EXPECT_TRUE(w.dash.lblDashCurTimeRemaining->isHidden());
    EXPECT_FALSE(w.dash.picDashLargeTime->isHidden());
    w.host.run(5);
    EXPECT_EQ(w.dash.Timing().CurrentShape, 4);
    EXPECT_EQ(w.dash.Timing().LargeText, "3");
    EXPECT_EQ(w.dash.lblDashLargeTime->text(), "3");
}

TEST(DashboardWoken, PauseAndGoActThroughTheEngine)
{
    // The engine is woken in live assist here, while the other tests take the automation default.
    Woken w(tmLiveAssist);
    w.go();
    w.host.run(5);
    // Player state 5 is what the player reports while the song runs, and 9 is what it reports
    // while paused.
    EXPECT_EQ(w.sim.Players->Player(1).State(), 5);
    w.dash.hovDashPause_Click();
    EXPECT_EQ(w.host.actions, QStringList({"6"}));
    EXPECT_TRUE(w.host.dispatcher->Trace.contains("Action:Toggle Log Playback Pause/Resume"));
    EXPECT_EQ(w.sim.Players->Player(1).State(), 9);
    EXPECT_TRUE(w.dash.hovDashPause->Value()) << "shown pressed by the action itself";
    // The player's own event arrives after the click has already set the button. It must confirm
    // the pressed state and not flip it back.
    w.dash.clsLogPlayers_PlayerEvent(1, 9, "1001");
    EXPECT_TRUE(w.dash.hovDashPause->Value());
    // The same button resumes, so the click has to act on the player's present state. The event
    // with state 5 that follows must leave the button released.
    w.dash.hovDashPause_Click();
    EXPECT_EQ(w.sim.Players->Player(1).State(), 5) << "resumed";
    w.dash.clsLogPlayers_PlayerEvent(1, 5, "1001");
    EXPECT_FALSE(w.dash.hovDashPause->Value());
    w.dash.hovTimingRefresh_Click();
    EXPECT_EQ(w.host.actions.last(), "61");
}

TEST(DashboardWoken, ProgressBarSeeksWithTheRightButtonOnly)
{
    Woken w;
    w.go();
    w.host.run(2);
    const int width = w.dash.picDashProgress->width();
    w.dash.picDashProgress_MouseMove(1, width / 2, 2);
    EXPECT_TRUE(w.host.calls.filter("cue").isEmpty());
    w.dash.picDashProgress_MouseMove(2, width / 2, 2);
    // A press at x equal to the width lies just past the last pixel. The list below holds a single
    // cue, at the halfway point, so this press must add none.
    w.dash.picDashProgress_MouseDown(2, width, 2);
    // The division by two is done in whole pixels and the rest in double before narrowing to
    // float, so that the text matches digit for digit. With a width of 301 this is 150 / 301 *
    // 200, about 99.67 s. The 200 is the cart's full length.
    const float at = static_cast<float>(static_cast<double>(width / 2) / width * 200);
    EXPECT_EQ(w.host.calls.filter("cue"), QStringList({QStringLiteral("cue 1 at %1").arg(at)}));
}

TEST(DashboardWoken, EndTypeAndNotesClicksFollowTheEditRules)
{
    Woken w;
    w.go();
    w.host.run(2);
    const auto& drawn = w.dash.DrawnRow(2);
    ASSERT_TRUE(drawn.EndIcon.Drawn);
    // The click position comes from where the icon was really drawn, so the test does not depend
    // on fonts or layout. It is worked out before the clicks, as they may cause the row to be
    // drawn again.
    const int endX = (drawn.EndIcon.DrawnLeft + drawn.EndIcon.DrawnRight) / 2;
    w.host.canEdit = false;
    w.dash.picDashLog_MouseUp(2, 1, endX, 5);
    EXPECT_FALSE(w.host.toggled);
    w.host.canEdit = true;
    w.dash.picDashLog_MouseUp(2, 1, endX, 5);
    EXPECT_TRUE(w.host.toggled);
    // A change of end type alters when the following items start, so the host must also be asked
    // for new times.
    EXPECT_TRUE(w.host.calls.contains("times 1"));

    // Only the third song was given studio notes, so row 3 is the one to click.
    const auto& notes = w.dash.DrawnRow(3).Notes;
    ASSERT_TRUE(notes.Drawn);
    w.dash.picDashLog_MouseUp(3, 1, notes.DrawnLeft + 2, 5);
    // canEdit is already true at this point, so this shows that editing scripts needs its own
    // permission.
    EXPECT_FALSE(w.host.calls.contains("edit script"));
    w.host.canEditScripts = true;
    w.dash.picDashLog_MouseUp(3, 1, notes.DrawnLeft + 2, 5);
    EXPECT_TRUE(w.host.calls.contains("edit script"));
}

TEST(DashboardWoken, ModeButtonsSendTheirRequestsAndModeChangesSetTheLamps)
{
    // No go() here: the buttons are tried on an engine that is awake but has not started a song,
    // and the action list holds nothing but these clicks.
    Woken w;
    w.host.control.HasControl = true;
    w.dash.UpdateOnAirDisplay();
    w.dash.hovAutoMode_Click();
    w.dash.hovAutoFadeMode_Click();
    w.dash.hovLiveMode_Click();
    w.dash.hovStart_Click();
    // The numbers stand in the order of the clicks. Start sends 11 but is no mode request, which
    // is why only three trace lines are expected below.
    EXPECT_EQ(w.host.actions, QStringList({"14", "17", "15", "11"}));
    // The engine window was asked for each mode and refused it (no playout data location).
    QStringList asked;
    for (const auto& line : w.sim.Trace.FindAll("TempoAudioEngine ChangeMode Started"))
        asked << line.Text;
    EXPECT_EQ(asked, QStringList({"TempoAudioEngine ChangeMode Started 0, 0, False",
                                  "TempoAudioEngine ChangeMode Started 0, 2, True",
                                  "TempoAudioEngine ChangeMode Started 0, 1, False"}));
    // After the refusals both the engine's mode and the button's caption must be as before, since
    // a click alone may not change what is displayed.
    EXPECT_EQ(clsTAE->Mode, tmAutomation);
    EXPECT_EQ(w.dash.hovAutoMode->Caption(), "Auto");
    w.dash.frmTAE_ModeChanged(1, false);
    EXPECT_EQ(w.host.calls.filter("lamp"),
              QStringList({"lamp 1 255", "lamp 0 1", "lamp 1 2", "lamp 0 3", "lamp 0 4"}));
    // Without this the lamps set by the previous change would still be in the list, and the check
    // that mode 255 sets none would fail.
    w.host.calls.clear();
    w.dash.frmTAE_ModeChanged(255, false);
    EXPECT_TRUE(w.host.calls.filter("lamp").isEmpty());
}

TEST(DashboardWoken, OnAirMessagesCountSplitsAndRetimeOnce)
{
    Woken w;
    w.host.control.HasControl = true;
    w.host.control.ControlFlags = 6;
    // The slave count is kept one higher than the number in the message: 2 becomes 3 here, and 4
    // becomes 5 below. The split count is taken as it stands. The messages come in lower and upper
    // case, and both must be understood.
    w.dash.evOnAirControl_OnAirControlMessage("set splits countall,3,2");
    EXPECT_EQ(w.host.control.SplitCount, 3);
    EXPECT_EQ(w.host.control.SlaveCount, 3);
    EXPECT_EQ(w.dash.ModeButtons().OnAir.Caption, "On-Air (3)");
    EXPECT_EQ(w.host.calls, QStringList({"split info", "times 0"}));
    w.dash.evOnAirControl_OnAirControlMessage("SET SLAVES COUNT,4");
    EXPECT_EQ(w.host.control.SlaveCount, 5);
    // Still the two calls of the first message: a slave count alone must not bring another round
    // of split information or new times.
    EXPECT_EQ(w.host.calls.size(), 2);
}

TEST(DashboardWoken, OverrunPanelShowsTheLogsFigure)
{
    Woken w;
    w.host.timing = true;
    w.host.hourRemaining = 1260;
    w.host.overrun = 42.4f;
    // The timer's handler is called directly, so no real time has to pass. It reads the host's
    // figures anew on each call: 42.4 s shows as 0:42, and 1260 s as 21:00.
    w.dash.tmrTimer_Timer();
    EXPECT_EQ(w.dash.lblDashOverrunDesc->text(), "Overrun:");
    EXPECT_EQ(w.dash.pnlDashOverrun->text(), "0:42");
    EXPECT_EQ(w.dash.lblDashTimeRemaining->text(), "21:00");
    // A negative figure changes the description as well as the sign, so label and panel have to be
    // updated together.
    w.host.overrun = -12;
    w.dash.tmrTimer_Timer();
    EXPECT_EQ(w.dash.lblDashOverrunDesc->text(), "Underrun:");
    EXPECT_EQ(w.dash.pnlDashOverrun->text(), "-0:12");
    // Back to Standby: the panel is reset.
    w.dash.frmTAE_ModeChanged(0, false);
    EXPECT_TRUE(w.dash.pnlDashOverrun->text().isEmpty());
    EXPECT_FALSE(w.dash.lblDashStandby->isHidden());
}

TEST(DashboardWoken, StandbyLogWithoutTheEngineLeavesTheRowsAlone)
{
    Woken w;
    w.go();
    w.host.run(2);
    ASSERT_TRUE(w.dash.DashLogItem(1));
    // The engine keeps running, but the log shown no longer belongs to it. The rows keep their
    // items while the running information is cleared.
    w.host.logHasEngine = false;
    w.dash.UpdateDashDisplay();
    EXPECT_TRUE(w.dash.DashLogItem(1));
    EXPECT_TRUE(w.dash.lblDashRunningInfo->text().isEmpty());
}

namespace {

// The share of a widget's pixels, as it is drawn, in exactly that colour.
double shareOf(QWidget* w, const QColor& c)
{
    const QImage image = w->grab().toImage();
    // A widget without a size gives a null image. Returning here also avoids dividing by zero
    // pixels below.
    if (image.isNull())
        return 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == c;
    return double(n) / (image.width() * image.height());
}

} // namespace

TEST(DashboardColours, TheLogWindowsRecolouringReachesTheDashboard)
{
    const auto renderer = cGraRendSvc().NewGraphicsRenderer();
    frmLogDisplay window(renderer);
    window.mbUseDashboard = true;
    auto face = std::make_unique<cDashLogWindow>(window);
    // The pointer is taken before the face is handed to the window. Moving the unique_ptr changes
    // the owner and not the object, so it stays valid for as long as the window keeps the face.
    uDashboard* dash = face->Dash();
    window.setDashboard(std::move(face));
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    // The colour is changed only after the window is up, and the test never calls the dashboard's
    // own colour update. What is checked below can only have arrived by way of the window.
    renderer->SetToColour(0x2080C0);
    // The expected colours are read from the renderer after the change. The test thus checks which
    // part takes which colour, not the shades the renderer works out.
    const QColor light = DashImages::Colour(int32_t(renderer->LightColour()));
    const QColor main = DashImages::Colour(int32_t(renderer->MainColour()));
    const QColor inner = DashImages::Colour(int32_t(renderer->InnerColour()));
    const QColor text = DashImages::Colour(int32_t(renderer->TextColour()));
    const QColor innerText = DashImages::Colour(int32_t(renderer->InnerTextColour()));
    // The hover buttons' faces are drawn by the desktop's theme, over their back colour.
    const struct {
        const char* name;
        uHoverButton* button;
        QColor back;
    } buttons[] = {
        {"hovStart", dash->hovStart, light},
        {"hovLiveMode", dash->hovLiveMode, light},
        {"hovAutoMode", dash->hovAutoMode, light},
        {"hovAutoFadeMode", dash->hovAutoFadeMode, light},
        {"hovOnAir", dash->hovOnAir, light},
        {"hovDashDump 1", dash->hovDashDump[1], inner},
        {"hovDashDump 2", dash->hovDashDump[2], inner},
        {"hovDashDump 3", dash->hovDashDump[3], inner},
        {"hovDashPause", dash->hovDashPause, inner},
        {"hovDashGo", dash->hovDashGo, main},
    };
    for (const auto& b : buttons)
        EXPECT_EQ(DashImages::Colour(int32_t(b.button->BackColour())), b.back) << b.name;
    struct Case {
        const char* name;
        QWidget* widget;
        QColor back;
        QColor fore; // invalid: not checked
    } cases[] = {
        {"pnlDashOverrun in Standby",
         dash->pnlDashOverrun,
         DashImages::Colour(dash->LiveTimer().NormalBack),
         {}},
        {"lblDashStandby", dash->lblDashStandby, inner,
         DashImages::Colour(cGeneralFunctions::TranslateColour(int32_t(renderer->InnerTextColour())))},
        {"picDashLog 1", dash->picDashLog[1], inner, {}},
        {"picDashLog 2", dash->picDashLog[2], inner, {}},
        {"picDashLog 3", dash->picDashLog[3], inner, {}},
        {"picDashSecondaryProgress", dash->picDashSecondaryProgress, inner, {}},
        {"lblDashSecondaryPlayer", dash->lblDashSecondaryPlayer, main, {}},
        {"lblDashSecondaryTitle", dash->lblDashSecondaryTitle, main, {}},
        {"lblDashSecondaryArtist", dash->lblDashSecondaryArtist, main, {}},
        {"lblDashTimeRemainingDesc", dash->lblDashTimeRemainingDesc, inner, {}},
        {"lblDashTimeRemaining", dash->lblDashTimeRemaining, inner, {}},
        {"lblDashTimeToStop", dash->lblDashTimeToStop, main, text},
        {"lblDashOverrunDesc", dash->lblDashOverrunDesc, inner, {}},
        {"lblDashRunningInfo", dash->lblDashRunningInfo, inner, innerText},
        {"lblDashCurTimeRemaining", dash->lblDashCurTimeRemaining, main, text},
        {"picDashLargeTime", dash->picDashLargeTime, main, {}},
        {"picDashProgress", dash->picDashProgress, inner, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces the layout leaves at no size are given one to be drawn.
        if (c.widget->width() < 8 || c.widget->height() < 8)
            c.widget->resize(std::max(c.widget->width(), 40), std::max(c.widget->height(), 20));
        EXPECT_GT(shareOf(c.widget, c.back), 0.5);
        if (!c.fore.isValid())
            continue;
        // A text, so that the text colour shows.
        auto* label = qobject_cast<QLabel*>(c.widget);
        // Only labels can have a text colour checked. A picture given a valid fore in the table
        // would end the test here.
        ASSERT_TRUE(label);
        if (label->text().isEmpty())
            label->setText(QStringLiteral("12:34"));
        EXPECT_GT(shareOf(c.widget, c.fore), 0.0);
    }
}

TEST(DashboardWoken, ALargeNumberAndTheBarAreDrawnAgainInTheNewColours)
{
    Woken w;
    w.dash.show();
    w.go();
    w.host.run(172);
    ASSERT_EQ(w.dash.Timing().CurrentShape, 3);
    const auto renderer = cGraRendSvc().NewGraphicsRenderer();
    renderer->SetToColour(0x2080C0);
    // Unlike the test above, this one calls the update directly. The large number must be redrawn
    // within this call, whereas the bar may wait for the next tick.
    w.dash.UpdateColours(*renderer);
    const QImage& large = w.dash.picDashLargeTime->Image;
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.pixelColor(0, 0), DashImages::Colour(int32_t(renderer->MainColour())));
    // The bar's unplayed part takes the new inner colour once it is drawn again.
    w.host.run(1);
    const QImage& bar = w.dash.picDashProgress->Image;
    ASSERT_FALSE(bar.isNull());
    // At about 173 s of a 200 s cart the bar is some 86% played, so its last column is still
    // unplayed and its first column is played.
    EXPECT_EQ(bar.pixelColor(bar.width() - 1, bar.height() / 2),
              DashImages::Colour(int32_t(renderer->InnerColour())));
    EXPECT_NE(bar.pixelColor(0, bar.height() / 2), DashImages::Colour(int32_t(renderer->InnerColour())))
        << "the played part is drawn";
    save(w.dash, QStringLiteral("43-dashboard-recoloured.png"));
}

// A host for the clock strip's drops.
class ClockHost : public StandbyDashHost {
public:
    int32_t mode = 0;
    bool autoPlay = true;
    QStringList calls;
    tyDashEngine Engine() override
    {
        tyDashEngine e;
        e.Exists = true;
        e.Mode = mode;
        return e;
    }
    bool HasAutoPlay() override { return autoPlay; }
    void AutoPlaySetItem(const QString& r, const QString& t, float l) override
    {
        calls << QStringLiteral("autoplay %1 %2 %3").arg(r, t).arg(l);
    }
    std::shared_ptr<cHDItem> GetHDItem(const QString& r) override
    {
        // Two carts are known: 1001 with 12 s of audio and 2002 with none. Other references give
        // null, as for a cart that cannot be found.
        if (r != "1001" && r != "2002")
            return nullptr;
        auto c = std::make_shared<cHDItem>();
        c->HDReference = r;
        c->Title = "Jingle";
        c->AudioLength(1) = r == "1001" ? 12 : 0;
        // The marker differs from the audio length on purpose of the check: the AutoPlay is
        // expected to receive 11.5 and not 12.
        c->MarkerPosition(1) = 11.5f;
        return c;
    }
    void DragScrollUp(bool) override { calls << "scroll"; }
    void StopDragScrollUp() override { calls << "stop scroll"; }
    void ShowExclamation(const QString& t) override { calls << t; }
};

TEST(DashboardClockStrip, CartsGoToTheAutoPlayInStandbyAndLogEntriesScroll)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t mode;
        bool autoPlay;
        // The value returned by the drop, while call below holds all host calls joined by a bar.
        // The two are independent: a cart without audio, or a host without an AutoPlay, still
        // returns 1 although nothing is called.
        int32_t effect;
        const char* call;
    };
    const Case cases[] = {
        {"Cart", " !KZHardDiskItem Database=Main Reference=1001", 0, true, 1, "autoplay 1001 Jingle 11.5"},
        {"CartWithoutAudio", "!KZHardDiskItem Reference=2002", 0, true, 1, ""},
        {"UnknownCart", "!KZHardDiskItem Reference=3003", 0, true, 0, ""},
        {"NoReference", "!KZHardDiskItem Database=Main", 0, true, 0, ""},
        {"EngineRunning", "!KZHardDiskItem Reference=1001", 2, true, 0,
         "You can only use the AutoPlay function when the Log is in Standby Mode"},
        {"NoAutoPlay", "!KZHardDiskItem Reference=1001", 0, false, 1, ""},
        {"LogEntry", " !KZLogEntry Reference=46000.5", 0, true, 0, "stop scroll"},
        {"NoText", "", 0, true, 0, ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each case gets its own host and dashboard, so no call or scroll state carries over from
        // the one before.
        ClockHost host;
        host.mode = t.mode;
        host.autoPlay = t.autoPlay;
        uDashboard dash(host);
        EXPECT_EQ(dash.pnlClockStrip_OLEDragDrop(t.text), t.effect);
        EXPECT_EQ(host.calls.join("|"), QString(t.call));
    }
    ClockHost host;
    uDashboard dash(host);
    // Hovering follows other rules than dropping. A log entry starts the scrolling that its drop
    // stops, and without an AutoPlay a cart gives 0 here, although dropping it returned 1.
    EXPECT_EQ(dash.pnlClockStrip_OLEDragOver("!KZHardDiskItem Reference=1001", false), 1);
    EXPECT_EQ(dash.pnlClockStrip_OLEDragOver(" !KZLogEntry Reference=1", false), 0);
    EXPECT_EQ(host.calls, QStringList({"scroll"}));
    host.autoPlay = false;
    EXPECT_EQ(dash.pnlClockStrip_OLEDragOver("!KZHardDiskItem Reference=1001", false), 0);
}

// A two-second stereo sine as a 16-bit WAV file.
bool writeSine(const QString& Path)
{
    // Two seconds make 88200 frames of two 16-bit samples, or 352800 bytes of sound. The RIFF size
    // is that plus 36, which is 352836.
    const int rate = 44100, frames = rate * 2;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(20000 * std::sin(i * 2 * M_PI * 440 / rate));
        for (int c = 0; c < 2; ++c) {
            const auto le = qToLittleEndian(v);
            data.append(reinterpret_cast<const char*>(&le), 2);
        }
    }
    auto u32 = [](uint32_t v) {
        const auto le = qToLittleEndian(v);
        // The length is passed explicitly because these numbers contain zero bytes, at which a
        // plain C string would end.
        return QByteArray(reinterpret_cast<const char*>(&le), 4);
    };
    auto u16 = [](uint16_t v) {
        const auto le = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&le), 2);
    };
    QByteArray wav = "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(rate) +
                     u32(rate * 4) + u16(4) + u16(16) + "data" + u32(data.size()) + data;
    QFile f(Path);
    // The write is tried only if the file opened, and a short write counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

TEST(DashboardWoken, RowOneDrawsTheCartsWaveformWhenTheHostAsks)
{
    // Declared before the engine's scene so that it is destroyed after it. The folder is deleted
    // with this object, and the cart's audio file has to exist until then.
    QTemporaryDir dir;
    const QString wav = dir.filePath("tal01001.wav");
    ASSERT_TRUE(writeSine(wav));
    cPeakFile peaks;
    int32_t framesPerPeak = 0, count = 0, lengthMs = 0;
    ASSERT_TRUE(peaks.ScanAudioFile(wav, framesPerPeak, count, lengthMs));
    Woken w;
    w.sim.Carts->Carts["1001"]->AudioFileName = wav;
    w.go();
    w.host.run(1);
    // Counts the pixels in the middle column of row 1 that differ from that column's top pixel,
    // stopping short of the progress bar. A plain background gives 0, and a waveform adds its
    // height. The image is fetched anew on each call, as the row is redrawn in between.
    auto midColumn = [&] {
        const QImage& row = w.dash.picDashLog[1]->Image;
        const int x = row.width() / 2;
        int marked = 0;
        for (int y = 1; y < w.dash.picDashProgress->y() - 1; ++y)
            marked += row.pixelColor(x, y) != row.pixelColor(x, 0);
        return marked;
    };
    EXPECT_EQ(midColumn(), 0);
    w.host.waveform = true;
    w.dash.UpdateDashDisplay();
    EXPECT_GT(midColumn(), 20);
}

TEST(DashboardWoken, DumpEndsTheItemOnAirThroughTheEngine)
{
    Woken w;
    // Nothing is on air before GO, so there is nothing to end. Player 1 is expected in state 18
    // and not in 5, the state of a running song.
    w.dash.hovDashDump_Click(1);
    EXPECT_EQ(w.sim.Players->Player(1).State(), 18);
    w.go();
    w.host.run(20);
    ASSERT_EQ(TAE_CurrentPlayer, 1);
    ASSERT_TRUE(w.dash.hovDashDump[1]->isEnabled());
    // Rows 2 and 3 have no action.
    w.dash.hovDashDump_Click(2);
    EXPECT_EQ(w.sim.Players->Player(1).State(), 5);
    w.dash.hovDashDump_Click(1);
    const auto cleared = w.sim.Commands.Find("P1 Clear");
    ASSERT_TRUE(cleared) << w.sim.Commands.Texts().join("\n").toStdString();
    // In automation the next song follows at once and moves up.
    const auto next = w.sim.Commands.Find("P1 Play 1002");
    ASSERT_TRUE(next) << w.sim.Commands.Texts().join("\n").toStdString();
    // Both commands must carry the same simulated time, which means that no silence falls between
    // the dumped song and the next. Both also go to player 1.
    EXPECT_DOUBLE_EQ(next->At, cleared->At);
    w.host.run(0.25);
    EXPECT_DOUBLE_EQ(clsTAE->CurrentReference, w.songs[1]->Reference);
    ASSERT_TRUE(w.dash.DashLogItem(1));
    EXPECT_DOUBLE_EQ(w.dash.DashLogItem(1)->Reference, w.songs[1]->Reference);
    // The mode is set directly to reach the engine's own rule: a dump in Standby is turned down
    // with false, without any button involved.
    clsTAE->Mode = tmStandby;
    EXPECT_FALSE(TAE_Dump_Current());
}

TEST(DashboardGallery, FilledDashboardWithCountdownAndOverrun)
{
    Woken w;
    // A time point at 10:08: the three songs run 30 s over it.
    w.sim.Log->HasDatabase = true;
    auto point = w.sim.AddItem(w.sim.Log->TimePointType, 4);
    point->ItemDate = w.sim.Clock.Day;
    // 36480 is 10:08:00. The songs take 180 + 170 + 160 = 510 s from 10:00 and so end at 10:08:30,
    // which gives the 0:30 of overrun checked below.
    point->ItemTime = 36000 + 480;
    w.dash.show();
    w.go();
    // The timing pass once song 2 is cued (the pre-cue comes at 170 s).
    w.host.run(175);
    TAE_UpdateLogTimes(false);
    w.host.run(1.5);
    ASSERT_EQ(w.dash.Timing().CurrentShape, 4);
    EXPECT_EQ(w.dash.lblDashOverrunDesc->text(), "Overrun:");
    EXPECT_EQ(w.dash.pnlDashOverrun->text(), "0:30");
    // 176.5 s have passed, so 510 - 176.5 = 333.5 s of songs remain, shown rounded up as 5:34. The
    // same moment leaves 3.5 s to the first marker, hence shape 4 above.
    EXPECT_EQ(w.dash.lblDashTimeRemaining->text(), "5:34");
    save(w.dash, QStringLiteral("41-dashboard-filled.png"));
    w.dash.resize(560, 360);
    w.host.run(0.25);
    // The narrow layout is checked only after a tick and a full update at the new size, so that
    // the screenshot also shows the rows redrawn for it.
    w.dash.UpdateDashDisplay();
    EXPECT_TRUE(w.dash.Templates().Narrow);
    save(w.dash, QStringLiteral("42-dashboard-narrow.png"));
}

} // namespace
