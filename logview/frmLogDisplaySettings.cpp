// The log window's settings and colours: the no-database and log faces, the
// button bar, the recolouring from the renderer, the user's display
// preferences and the server's name in the running-information strip.
#include "logview/frmLogDisplay.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uClockStrip.h"
#include "controls/render/uPanel.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/LocalisationFN.h"
#include "logview/frmLogDisplayPrivate.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/Folders.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"

#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

using namespace LogDisplayPrivate;

// Applies station settings, renderer colours and user preferences to the log window. LoadSettings
// rebuilds the button records in mTabButtons, then sets up either the face without a log or the
// one with it. Those records hold the state of the bar: the setters change a record and
// UpdateTabButtons copies it to the hover button at the same position, while a click goes back
// through the record to ProcessAction. The colour and preference handlers update widgets and
// members first and then force a redraw, so that it uses the new values.
void frmLogDisplay::LoadSettings(bool UpdateLog)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    mbShowSegEditor = true;
    if (mSegEdit && mSegEdit->EditorWidget())
        mSegEdit->EditorWidget()->setVisible(true);

    // The bar: Goto, Scripts, Swap, Suggest, Preview, PreCue, SegEdit.
    const bool open = log != nullptr;
    // The number selects the localised text and the English wording is its default. A new record
    // starts without highlight.
    auto row = [](int32_t action, const char* key, int32_t cap, const char* capDefault, int32_t tip,
                  const char* tipDefault, bool enabled) {
        return tyTabButton{action,
                           LocalisationFN::GetText(cap, QString::fromLatin1(capDefault)),
                           QString::fromLatin1(key),
                           LocalisationFN::GetText(tip, QString::fromLatin1(tipDefault)),
                           enabled,
                           false};
    };
    mTabButtons.clear();
    mTabButtons.append(
        row(laGoto, "loggoto", 181, "Goto", 182, "Go to a specific time and date in the Log", open));
    mTabButtons.append(row(laDisplayScript, "dbinfo", 306, "Scripts", 307, "Display a Script", open));
    mTabButtons.append(row(laSwapItem, "bfmovecart", 308, "Swap", 309, "Swap 2 Log Items", open));
    mTabButtons.append(
        row(laSuggestItem, "logsuggestitem", 187, "Suggest", 188, "Suggest a replacement item", open));
    // These three come last, so the four before them keep their positions with or without an audio
    // system. Without one, the setters find no record for these actions and change nothing.
    if (gPlaySysAudio) {
        mTabButtons.append(row(laItemPreview, "logpreview", 189, "Preview", 190,
                               "Cue the Item in a player to Preview it", open));
        mTabButtons.append(
            row(laPreCueNext, "dbcue", 191, "PreCue", 192, "Pre-Cue the next item in the Log", false));
        mTabButtons.append(
            row(laToggleSegEditor, "logsegedit", 183, "SegEdit", 184, "Display the Segue Editor", open));
    }
    UpdateTabButtons(kAllTabButtons);

    // The export tool is offered only where it is installed: the folder the
    // registry names, else the Tools folder beside the program.
    mstrHourExportTool.clear();
    const QString toolFolder = cRegistryFunctions::GetRegistryString(
        cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT,
        QStringLiteral("Software\\Kestrane\\Talven v3\\Tools\\Pindle"), QStringLiteral("AppLocation"),
        kzos::programFolder() + QStringLiteral("/Tools/Pindle"));
    const QFileInfo tool(toolFolder + QStringLiteral("/Pindle4"));
    // An empty folder would leave a path starting at the root of the file system, so that case is
    // ruled out as well.
    if (!toolFolder.isEmpty() && tool.isFile() && tool.isExecutable())
        mstrHourExportTool = tool.filePath();

    // The face without a log: the editor lets go of its log, the message panel covers the window
    // and the timer stops. UpdateLog is not looked at, so no redraw runs on this path.
    if (!log) {
        if (mSegEdit)
            mSegEdit->SetPlaySysLog(nullptr);
        for (int32_t a :
             {laGoto, laSuggestItem, laItemPreview, laPreCueNext, laToggleSegEditor, laDisplayScript})
            SetTabButtonEnabled(a, false);
        hovTimingRefresh->hide();
        pnlButtons->hide();
        pnlNoDatabaseOuter->show();
        pnlNoDatabaseOuter->raise();
        pnlNoDatabaseOuter->setFocus();
        pnlClockStrip->setCaption(QString());
        tmrTimer->stop();
        pnlLogItemInformation->show();
        pnlLogItemInformation->setEnabled(true);
        mbInfoPanelShown = true;
        pnlDashOuter->hide();
        if (mDash)
            mDash->SettingsLoaded(false);
        Form_Resize();
        return;
    }

    if (mSegEdit)
        mSegEdit->SetPlaySysLog(log);
    pnlClockStrip->show();
    pnlNoDatabaseOuter->hide();
    const std::shared_ptr<cStationSettings> st = log->Settings();
    // The callback is optional. Where it is set, PreCue is switched off on the main window's log
    // tab as well as on this bar.
    if (MainSetTabButtonEnabled)
        MainSetTabButtonEnabled(ltLog, laPreCueNext, false);
    // Without a settings object, the display mode, text colour and notes font stay as they were.
    if (st) {
        if (frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow())
            engine->SetHookPlayerMaxItems(st->HookPlayerMaxItems);
        LogDisplayMode = st->LogDisplayMode;
        pnlLogInner->setTextColour(static_cast<OleColour>(st->LogTextColour));
        QFont notesFont = stationFont(st->LogItemFont, mfntLogItem);
        rtfLogNotes->setFont(notesFont);
    }
    for (int32_t a : {laGoto, laSuggestItem, laItemPreview})
        SetTabButtonEnabled(a, true);
    SetTabButtonEnabled(laPreCueNext, false);
    SetTabButtonEnabled(laToggleSegEditor, true);
    SetTabButtonEnabled(laDisplayScript, true);
    // Runs once the station's display mode is in place, and ahead of the redraw below, so that the
    // redraw finds the columns up to date.
    LayoutLogColumns();
    tmrTimer->start();
    pnlLogItemInformation->show();
    pnlLogItemInformation->setEnabled(true);
    mbInfoPanelShown = true;
    mbDisplayHourGap = true;
    hovTimingRefresh->show();
    pnlDashOuter->setVisible(mbUseDashboard && mDash);
    if (mDash)
        mDash->SettingsLoaded(true);
    Form_Resize();
    if (UpdateLog) {
        // No engine: the gap form.
        lblTimeRemainingDesc->setText(QStringLiteral("Total Hour Gap:"));
        lblTimeRemainingDesc->setToolTip(QStringLiteral("Number of minutes over or under a full Hour"));
        // The label must take the width of its new text first, because the value is placed 120
        // twips to the right of where it ends.
        lblTimeRemainingDesc->adjustSize();
        lblTimeRemaining->move(lblTimeRemainingDesc->x() + lblTimeRemainingDesc->width() +
                                   kzos::twipsToPixels(120),
                               lblTimeRemaining->y());
        // Forced, because the highlighted entry may be the one already drawn while its colours or
        // fonts have changed.
        UpdateDisplay(true, true, true);
    }
}

// Finds buttons by action, not by position, and kAllTabButtons matches them all. Only a record
// whose state really changes has its button refreshed, so repeated calls cost little.
void frmLogDisplay::SetTabButtonEnabled(int32_t ButtonReference, bool Enabled)
{
    if (mbUnloading)
        return;
    const int n = static_cast<int>(mTabButtons.size());
    for (int i = 1; i <= n; ++i) {
        tyTabButton& b = mTabButtons[i - 1];
        if ((ButtonReference == b.Action || ButtonReference == kAllTabButtons) && b.Enabled != Enabled) {
            b.Enabled = Enabled;
            // Takes the position counted from 1, not the action.
            UpdateTabButtons(i);
        }
    }
}

// Refreshes a matching button even if the flag already had this value. Highlighting a disabled
// button is stored but does not show until the button is enabled, because UpdateTabButtons tests
// Enabled first.
void frmLogDisplay::SetTabButtonHighlit(int32_t ButtonReference, bool Highlit)
{
    if (mbUnloading)
        return;
    const int n = static_cast<int>(mTabButtons.size());
    for (int i = 1; i <= n; ++i) {
        tyTabButton& b = mTabButtons[i - 1];
        if (ButtonReference == b.Action || ButtonReference == kAllTabButtons) {
            b.Highlit = Highlit;
            UpdateTabButtons(i);
        }
    }
}

// Copies records to buttons: a positive ButtonIndex picks one position, counted from 1, and
// kAllTabButtons takes the whole list. A position past the end of the list does nothing.
void frmLogDisplay::UpdateTabButtons(int ButtonIndex)
{
    const int first = ButtonIndex > kAllTabButtons ? ButtonIndex : 1;
    const int last = ButtonIndex > kAllTabButtons ? ButtonIndex : static_cast<int>(mTabButtons.size());
    for (int i = first; i <= last && i <= mTabButtons.size(); ++i) {
        // Creates buttons until this position has one. Each copies the size and row of the button
        // before it and sits 60 twips to its right, so hovButton must already hold a first button.
        while (hovButton.size() < i) {
            uHoverButton* prev = hovButton.last();
            auto* h = new uHoverButton(pnlButtons);
            const int index = static_cast<int>(hovButton.size()) + 1;
            h->setObjectName(QStringLiteral("hovButton"));
            h->setGeometry(prev->x() + prev->width() + kzos::twipsToPixels(60), prev->y(), prev->width(),
                           prev->height());
            h->show();
            // The position is captured by value and the record is looked up at the click, so the
            // button follows the records when the list is rebuilt.
            connect(h, &uHoverButton::Click, this, [this, index] { hovButton_Click(index); });
            hovButton.append(h);
        }
        const tyTabButton& b = mTabButtons[i - 1];
        uHoverButton* h = hovButton[i - 1];
        auto pic = [this](const QString& key) { return StdPicture::bitmap(imgListTabButtons.Image(key)); };
        // Disabled wins over highlighted. For the key "loggoto", a disabled button shows
        // "loggotodis" in all three states; a highlighted one shows "loggotohi" until pressed,
        // then "loggoto"; a plain one shows "loggoto" at rest and "loggotohi" otherwise.
        if (b.ImageKey.isEmpty()) {
            h->setPicture({});
            h->setHovPicture({});
            h->setDownPicture({});
        } else if (!b.Enabled) {
            h->setPicture(pic(b.ImageKey + QStringLiteral("dis")));
            h->setHovPicture(pic(b.ImageKey + QStringLiteral("dis")));
            h->setDownPicture(pic(b.ImageKey + QStringLiteral("dis")));
        } else if (b.Highlit) {
            h->setPicture(pic(b.ImageKey + QStringLiteral("hi")));
            h->setHovPicture(pic(b.ImageKey + QStringLiteral("hi")));
            h->setDownPicture(pic(b.ImageKey));
        } else {
            h->setPicture(pic(b.ImageKey));
            h->setHovPicture(pic(b.ImageKey + QStringLiteral("hi")));
            h->setDownPicture(pic(b.ImageKey + QStringLiteral("hi")));
        }
        h->setCaption(b.Caption);
        if (clsRenderer)
            h->setHighlightTextColour(b.Enabled ? clsRenderer->TextColour() : clsRenderer->InnerColour());
        h->setToolTip(b.ToolTip);
        h->setProperty("Tag", QString::number(b.Action));
        // The widget itself stays enabled; a disabled record shows in the pictures and the
        // highlight text colour.
        h->setEnabled(true);
        h->setVisible(true);
        h->setMaskColour(0xC0C0C0);
        h->setUseMaskColour(true);
        h->setXPThemed(true);
        h->setForeColour(kzos::syscolor::ButtonText);
    }
}

// The range test covers a button left from a longer list, whose position no longer has a record.
void frmLogDisplay::hovButton_Click(int Index)
{
    if (Index >= 1 && Index <= mTabButtons.size())
        ProcessAction(mTabButtons[Index - 1].Action, -1, 0, false);
}

// Hands the renderer's colours to the widgets, the dashboard and the engine window. The log
// pictures have their colours painted in, so they need a forced redraw, which is left out when
// there is no log.
void frmLogDisplay::clsRenderer_FactorsChanged()
{
    if (!clsRenderer)
        return;
    const QColor light = colour(clsRenderer->LightColour());
    const QColor main = colour(clsRenderer->MainColour());
    const QColor text = colour(clsRenderer->TextColour());
    // Skips a null widget and leaves the text colour alone when no valid one is given. Qt child
    // widgets do not normally fill their own background, so the new Window colour needs auto-fill
    // to show.
    auto paint = [](QWidget* w, const QColor& back, const QColor& fore = QColor()) {
        if (!w)
            return;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, back);
        if (fore.isValid())
            p.setColor(QPalette::WindowText, fore);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    QPalette pal = palette();
    pal.setColor(QPalette::Window, light);
    setPalette(pal);
    paint(fraLogNavigation, light);
    paint(picRemoteButtons, light);
    paint(pnlAnimation, main);
    cmdCancelOp->setPressedInnerColour(clsRenderer->InnerColour());
    cmdCancelOp->setUnPressedInnerColour(clsRenderer->MainColour());
    for (uHoverButton* b : {hovUp, hovDown, hovHome, hovPrevHour, hovNextHour, hovTrash})
        b->setBackColour(clsRenderer->LightColour());
    for (QWidget* w : std::initializer_list<QWidget*>{lblActivity, lblCurrentServerDesc, lblCurrentServer})
        paint(w, main, text);
    paint(picLogNotesEdit, main);
    paint(picBrowserTopButtons, light);
    paint(lblBrowserSearch, light);
    for (QWidget* w : std::initializer_list<QWidget*>{lblNextSegueDesc, lblTimeRemainingDesc,
                                                      lblTimeRemaining, lblOverrunDesc})
        paint(w, main, text);
    hovTimingRefresh->setBackColour(clsRenderer->MainColour());
    if (mDash)
        mDash->UpdateColours(*clsRenderer);
    if (frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow())
        engine->UpdateColours();
    if (gPlaySysLog)
        UpdateDisplay(true, true, true);
}

// Copies changed preferences into members and gathers their effect in one flag, so that several
// matches lead to a single layout and redraw. The mask bits are tested separately: a mask of 5
// serves both the display preferences and the language.
void frmLogDisplay::clsCurrentUser_PreferencesChanged(int32_t ApplicationMask, const QString& PreferenceName)
{
    // An empty name matches every preference, so one call can load them all; otherwise case is
    // ignored and "loginfopanel" matches "LogInfoPanel".
    auto matches = [&](const char* name) {
        return PreferenceName.isEmpty() ||
               PreferenceName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    bool changed = false;
    if ((ApplicationMask & 4) && clsCurrentUser) {
        const cUserPreferences& prefs = clsCurrentUser->Preferences();
        // A clock strip set to cdsAutoPlay keeps that caption whatever the preference says.
        if (matches("DisplayDateOnClock") && pnlClockStrip->ClockDisplayCaption() != cdsAutoPlay)
            pnlClockStrip->setClockDisplayCaption(prefs.DisplayDateOnClock() ? cdsDate : cdsNo);
        // Only the double height is copied to a member here. The three font names just raise the
        // flag, so that the layout and redraw run again.
        if (matches("LogHighlightItemDoubleHeight") || matches("LogItemFont") ||
            matches("LogUseCustomFonts") || matches("LogHighlightItemFont")) {
            mbHighlightDoubleHeight = prefs.LogHighlightItemDoubleHeight();
            changed = true;
        }
        if (matches("LogDisplayPictures")) {
            mbDisplayPictures = prefs.LogDisplayPictures();
            changed = true;
        }
        if (matches("LogItemSegueDisplay")) {
            mlSegueDisplayMode = prefs.LogItemSegueDisplay();
            changed = true;
        }
        // Changes the layout at once and does not raise the flag, so on its own it causes no log
        // redraw here.
        if (matches("LogInfoPanel"))
            applyLayout();
        if (matches("LogDisplayEditedLengths")) {
            mbDisplayEditedLengths = prefs.LogDisplayEditedLengths();
            changed = true;
        }
        if (matches("LogDisplayHDRefs")) {
            mbDisplayHDRefs = prefs.LogDisplayHDRefs();
            changed = true;
        }
    }
    if ((ApplicationMask & 1) && matches("Language"))
        LocalisationFN::TranslateForm(this);
    if (changed) {
        LayoutLogColumns();
        // While this flag is set the columns are still laid out, but no redraw is started.
        if (!mbLoadingUserSettings)
            UpdateDisplay(true, true, true);
    }
}

// Reads the label, which setServerAddress fills with the same text as mServerAddress.
QString frmLogDisplay::ServerAddress() const
{
    return lblCurrentServer->text();
}

void frmLogDisplay::setServerAddress(const QString& value)
{
    mServerAddress = value;
    lblCurrentServer->setText(value);
    // Sized before applyLayout, so that the layout sees the width of the new text.
    lblCurrentServer->adjustSize();
    applyLayout();
}
