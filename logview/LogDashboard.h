// The log window's dashboard face and its handlers of the engine window's
// events. The editing half builds it and the shell hands it to the window,
// so the view does not depend on the editing half.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;
class cGraphicsRenderer;
class frmTempoAudioEngine;

class ILogDashboard {
public:
    virtual ~ILogDashboard() = default;
    // The dashboard's panel; the window places it above the list while in use.
    virtual QWidget* Widget() = 0;
    virtual int32_t DesignHeight() const = 0;
    virtual void UpdateDashDisplay() = 0;
    // A station database opened: empty rows, recoloured, "Standby".
    virtual void DatabaseOpened() = 0;
    // The window's settings were loaded, with or without a station log.
    virtual void SettingsLoaded(bool HasLog) = 0;
    // The window's 250 ms tick.
    virtual void Tick() = 0;
    // The engine window whose six events the window handles; nothing unbinds.
    virtual void BindEngineWindow(frmTempoAudioEngine* Engine) = 0;
    // A drag over or a drop on the clock strip (the drag's plain text).
    virtual int32_t ClockStripDragOver(const QString& Text, bool Leaving) = 0;
    virtual int32_t ClockStripDrop(const QString& Text) = 0;
    virtual void ClockDisplayModeChanged(int32_t Mode) = 0;
    // The window was recoloured: the dashboard takes the same colours.
    virtual void UpdateColours(const cGraphicsRenderer& Renderer) = 0;
};
