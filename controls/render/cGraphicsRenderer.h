// The colour-scheme renderer: three grey bases scaled channel by channel,
// the re-tinted artwork, and the box and tab painters of the drawn controls.
#pragma once

#include "controls/render/GraphicTypes.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class frmGraphicsHolder;
class cGraRendSvc;
class cGraphicsRenderer;

namespace GraphicFunctions {
std::shared_ptr<cGraphicsRenderer> AcquireDefaultRenderer();
}

class cGraphicsRenderer : public QObject {
    Q_OBJECT
public:
    ~cGraphicsRenderer() override;

    void DrawLargeOuterBox(QPainter* hDC, const tyRect& rct, OleColour FillColour);
    void DrawLargeInnerBox(QPainter* hDC, const tyRect& rct, OleColour FillColour);
    void DrawCurvedOuterBox(QPainter* hDC, const tyRect& rct, OleColour FillColour);
    void DrawSmallInnerBox(QPainter* hDC, const tyRect& rct, OleColour FillColour);
    void DrawOuterBox(QPainter* hDC, const tyRect& rct, OleColour FillColour);
    void DrawInnerBox(QPainter* hDC, const tyRect& rct, OleColour FillColour);
    void DrawTabBox(QPainter* hDC, const tyRect& rct);

    enGraRenBoxType BoxType() const { return mBoxType; }
    void setBoxType(enGraRenBoxType value) { mBoxType = value; }

    OleColour MainColour() const { return mScheme.MainColour; }
    OleColour InnerColour() const { return mScheme.InnerColour; }
    OleColour LightColour() const { return mScheme.LightColour; }

    void SetCustomFactors(float RedFactor, float GreenFactor, float BlueFactor);
    void SetToColour(OleColour Colour);

    float RedCustomFactor() const { return mScheme.RedFactor; }
    float GreenCustomFactor() const { return mScheme.GreenFactor; }
    float BlueCustomFactor() const { return mScheme.BlueFactor; }
    // The limited value is written back into the caller's argument.
    void setRedCustomFactor(float& value);
    void setGreenCustomFactor(float& value);
    void setBlueCustomFactor(float& value);

    void UsePresetFactors(int32_t ColourPreset);
    enGraCtlPresetCols ColourSet() const { return mColourSet; }

    void ProcessPicture(const QImage* SourceDC, QImage* DestDC, const int32_t& Width, const int32_t& Height);

    bool RaiseEvents() const { return mRaiseEvents; }
    void setRaiseEvents(bool value) { mRaiseEvents = value; }

    // The thread's current default renderer; takes no counted reference.
    std::shared_ptr<cGraphicsRenderer> DefaultGraphicsRenderer() const;
    bool IsGlobalRenderer() const { return mIsGlobalRenderer; }

    OleColour TextColour() const { return mTextColour; }
    void setTextColour(OleColour value);
    OleColour InnerTextColour() const { return mInnerTextColour; }
    void setInnerTextColour(OleColour value);

    // For the library's own controls: the re-tinted pictures.
    frmGraphicsHolder* GraphicsHolder() const { return mHolder.get(); }

    // For the library's own controls: Changed runs on every FactorsChanged,
    // ahead of the signal's receivers and each apart, so a host handler that
    // fails cannot keep a control from following the scheme. One listener
    // per Owner; it ends with Owner or StopListening.
    void ListenFactorsChanged(QObject* Owner, std::function<void()> Changed);
    void StopListening(QObject* Owner);

signals:
    void FactorsChanged();

private:
    friend class cGraRendSvc;
    friend std::shared_ptr<cGraphicsRenderer> GraphicFunctions::AcquireDefaultRenderer();

    cGraphicsRenderer();
    void SetGraphicsHolder(std::unique_ptr<frmGraphicsHolder> holder);
    void setIsGlobalRenderer(bool value) { mIsGlobalRenderer = value; }
    void setFactor(float& stored, float& value);
    void recompute();
    void raiseFactorsChanged();
    void drawNineSlice(QPainter* hDC, const tyRect& rct, OleColour FillColour, int cellX, int cellY, int c,
                       int horizontalEdgeWidth);
    void DrawTabBoxPieces(QPainter* hDC, const tyRect& rct);

    std::unique_ptr<frmGraphicsHolder> mHolder;
    enGraRenBoxType mBoxType = grbtNormal;
    bool mIsGlobalRenderer = false;
    tyColourScheme mScheme;
    enGraCtlPresetCols mColourSet = gcpSilver;
    OleColour mTextColour = 0x4F4F4F;
    OleColour mInnerTextColour = 0xFFFFFF;
    bool mRaiseEvents = true;

    struct Listener {
        QPointer<QObject> owner;
        std::function<void()> changed;
        uint64_t id = 0;
    };
    std::vector<Listener> mListeners;
    uint64_t mNextListenerId = 1;
};
