// The Now/Next/Later dashboard of the log window: three rows for the entry
// playing now, the next and the one after, the GO, pause and dump buttons,
// the countdown with its large number and progress bar, the top bar's mode
// and on-air buttons and the running-information strip. It reaches the log
// window only through IDashHost, and the engine window through its six
// events, so the log window can host it as one of its faces.
#pragma once

#include "logedit/DashLayout.h"
#include "logedit/DashLiveTimer.h"
#include "logedit/DashOnAir.h"
#include "logedit/DashTiming.h"
#include "logedit/IDashHost.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class cGraphicsRenderer;
class cLogItem;
class uHoverButton;
namespace TAEFunctions {
class cTAEWindowLogic;
}

// A picture box: shows its image and reports its mouse; with OnDrag set it
// is a drop target whose handler answers in effects (see DragTextsUi).
class cDashPicture : public QWidget {
    Q_OBJECT
public:
    explicit cDashPicture(QWidget* parent = nullptr) : QWidget(parent) {}
    QImage Image;
    int32_t BackColour = 0xE0E0E0;
    std::function<int32_t(const QString* Text, int Shift, QPoint At, int State)> OnDrag;

signals:
    void MouseDown(int Button, int X, int Y);
    void MouseMove(int Button, int X, int Y);
    void MouseUp(int Button, int X, int Y);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
};

class uDashboard : public QWidget {
    Q_OBJECT
public:
    explicit uDashboard(IDashHost& Host, QWidget* parent = nullptr);
    ~uDashboard() override;

    bool mbUseDashboard = true;
    bool mbDashUpdateInhibited = false;

    // Rows.
    void UpdateDashDisplay();
    // A station database opened: the rows emptied in the inner colour and the Standby face.
    void ResetFace();
    std::shared_ptr<cLogItem> DashLogItem(int Index) const;
    void UpdateDashLogSizeDisplay();
    const tyDashTemplates& Templates() const { return mTemplates; }

    // Timing.
    void UpdateDashItemTime();
    void UpdateDashSegueTime();
    void ShowDashLargeTimeShape(int32_t Shape);
    void HideDashLargeTime();
    // The renderer's colours on every piece, as the log window's recolouring asks.
    void UpdateColours(const cGraphicsRenderer& Renderer);
    const cDashTiming& Timing() const { return mTiming; }

    // The top bar and the on-air control.
    void UpdateOnAirDisplay();
    void HideModeButtons();
    void UpdateRunningInfoVisible();
    void hovStart_Click();
    void hovLiveMode_Click();
    void hovAutoMode_Click();
    void hovAutoFadeMode_Click();
    void hovOnAir_Click();
    void evOnAirControl_OnAirControlGranted();
    void evOnAirControl_OnAirControlEnded();
    void evOnAirControl_OnAirControlRequested();
    void evOnAirControl_OnAirControlRequestedEnd();
    void evOnAirControl_OnAirControlMessage(const QString& MessageText);
    const tyDashModeButtons& ModeButtons() const { return mButtons; }
    // The on-air button while its action runs: tag "1" keeps its click from running it again.
    void setOnAirTag(const QString& Tag) { mButtons.OnAir.Tag = Tag; }
    void setOnAirValue(bool Value);

    // The engine window's events.
    void BindEngineWindow(TAEFunctions::cTAEWindowLogic* Window);
    void frmTAE_UpdateDisplay(bool ForceDisplayUpdate, bool ForceDashDisplayUpdate);
    void frmTAE_DisplayStatusMessage(int32_t Reference, const QString& Message);
    void frmTAE_ClearStatusMessage(int32_t Reference);
    void frmTAE_MenuSelected(int32_t Action);
    void frmTAE_ModeChanged(int32_t NewMode, bool AutoFade);
    void frmTAE_TimeUntilSegueChanged(float NewTime);
    const cDashSegueInfo& SegueInfo() const { return mSegue; }

    // The 250 ms tick (started by StartTimer; tests call it).
    void tmrTimer_Timer();
    void StartTimer(bool Enabled);
    cDashLiveTimer& LiveTimer() { return mLive; }

    // Interaction.
    void picDashLog_MouseUp(int Index, int Button, int X, int Y);
    // The Next and Later rows as drag sources and drop targets (the Now row
    // is neither): a press arms the drag of the row's entry, a move beyond a
    // few pixels starts it through the log window; texts dragged over a row
    // answer 0 none, 1 copy or 2 move (State 0 enter, 1 leave, 2 over), and a
    // drop moves the dragged entry, or adds the cart, before the row's entry.
    void picDashLog_MouseDown(int Index, int Button, int X, int Y);
    void picDashLog_MouseMove(int Index, int Button, int X, int Y);
    int32_t picDashLog_OLEDragOver(int Index, const QString* Text, int Shift, int State);
    int32_t picDashLog_OLEDragDrop(int Index, const QString* Text, int Shift);
    void picDashProgress_MouseDown(int Button, int X, int Y);
    void picDashProgress_MouseMove(int Button, int X, int Y);
    void hovDashGo_Click();
    void hovDashGo_KeyDown(int16_t KeyCode, int16_t Shift);
    void hovDashPause_Click();
    // Row 1's dump ends the item on air; rows 2 and 3 have no action.
    void hovDashDump_Click(int Index);
    void hovTimingRefresh_Click();
    void clsLogPlayers_PlayerEvent(int32_t PlayerReference, int32_t EventReference,
                                   const QString& HDReference);
    // A drag over or a drop on the clock strip: Text is the drag's plain text
    // (empty without one); Effect is 1 for a cart the auto-play can take.
    int32_t pnlClockStrip_OLEDragOver(const QString& Text, bool Leaving);
    int32_t pnlClockStrip_OLEDragDrop(const QString& Text);
    void pnlClockStrip_ClockDisplayModeChanged(int32_t ClockDisplayMode);
    void pnlDashLog_Resize(int Index);
    void pnlDashRunningInfo_Resize();

    // The controls, for the host's layout and for tests.
    uHoverButton* hovDashGo = nullptr;
    uHoverButton* hovDashPause = nullptr;
    std::array<uHoverButton*, 4> hovDashDump{};
    uHoverButton* hovStart = nullptr;
    uHoverButton* hovLiveMode = nullptr;
    uHoverButton* hovAutoMode = nullptr;
    uHoverButton* hovAutoFadeMode = nullptr;
    uHoverButton* hovOnAir = nullptr;
    std::array<QWidget*, 4> pnlDashLog{};
    std::array<cDashPicture*, 4> picDashLog{};
    cDashPicture* picDashProgress = nullptr;
    cDashPicture* picDashLargeTime = nullptr;
    QLabel* lblDashLargeTime = nullptr;
    QLabel* lblDashStandby = nullptr;
    QLabel* lblDashCurTimeRemaining = nullptr;
    QLabel* lblDashTimeToStop = nullptr;
    QWidget* shpDashTimeToStop = nullptr;
    QWidget* pnlDashRunningInfo = nullptr;
    QLabel* lblDashRunningInfo = nullptr;
    QLabel* lblDashTimeRemainingDesc = nullptr;
    QLabel* lblDashTimeRemaining = nullptr;
    QLabel* lblDashOverrunDesc = nullptr;
    QLabel* pnlDashOverrun = nullptr;
    QWidget* pnlDashSecondary = nullptr;
    QLabel* lblDashSecondaryPlayer = nullptr;
    QLabel* lblDashSecondaryTitle = nullptr;
    QLabel* lblDashSecondaryArtist = nullptr;
    QLabel* lblDashSecondarySeconds = nullptr;
    cDashPicture* picDashSecondaryProgress = nullptr;
    bool mbDashSecondaryShown = false;
    bool mbLiveAssistMode = false;

    // Where the last redraw drew the notes and end-type icons.
    const tyDashDrawnRow& DrawnRow(int Index) const { return mDrawn.at(static_cast<size_t>(Index)); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    // A click on the frame between the pieces.
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void drawRow(int Row, cLogItem& Item, tyDashRowContext& Context);
    bool drawWaveform(QImage& Row, const cLogItem& Item, int32_t BackColour);
    void clearRow(int Row);
    void secondaryPanel();
    void UpdateDashPauseButton();
    void applyTiming();
    void applyButtons();
    void applyLive();
    void dispatchWithWait(int32_t Action);
    void layoutAll();
    std::optional<tyDashPlayer> currentPlayer(const tyDashEngine& E);

    IDashHost& mHost;
    tyDashTemplates mTemplates;
    cDashTiming mTiming;
    cDashLiveTimer mLive;
    cDashSegueInfo mSegue;
    tyDashModeButtons mButtons;
    std::array<std::shared_ptr<cLogItem>, 4> mDashLogItem{};
    std::array<tyDashDrawnRow, 4> mDrawn{};
    bool mBusy = false;
    // The press a drag of a row starts from (-1: none) and whether it may start.
    int mDragX = -1;
    int mDragY = -1;
    bool mDragArmed = false;
    int32_t mSecondaryWidth = 0;
    QTimer tmrTimer;
    QPointer<TAEFunctions::cTAEWindowLogic> mEngineWindow;
    int32_t mInnerColour = 0xE0E0E0;
    int32_t mMainColour = 0x808080;
    int32_t mPressedInner = 0xC8C8C8;
    int32_t mInnerText = 0;
};
