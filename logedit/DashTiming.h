// The Now row's live timing: the countdown above the GO button, the large
// number over its shape in the last seconds of the intro or of the entry, the
// progress bar with its intro marks, and the seconds to the secondary item.
// It keeps what it last wrote, so captions change only when their text does
// and the bar repaints only the part whose length changed.
#pragma once

#include "logedit/IDashHost.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class cDashTiming {
public:
    // What is shown; the widget mirrors it.
    QString Countdown;
    bool CountdownVisible = true;
    int32_t CountdownFontSize = 0;
    int32_t CountdownHeight = 0; // pixels
    int32_t CountdownTop = 0;
    int CountdownSizedFor = -1; // -1 never, 0 short, 1 hour-long
    int32_t CurrentShape = 0;
    bool LargeVisible = false;
    QString LargeText;
    int32_t Colour = 0xFFFFFF; // the bar's colour, &HBBGGRR
    QImage Progress;           // the bar, in the renderer's inner colour when empty
    QString SecondarySeconds;
    bool SecondaryVisible = false;

    int32_t InnerColour = 0xE0E0E0;
    int32_t MainColour = 0x808080;
    int32_t GoTop = 90; // pixels: the GO button's top

    void ShowDashLargeTimeShape(int32_t Shape);
    void HideDashLargeTime();
    void UpdateDashItemTime(const tyDashEngine& Engine, const std::optional<tyDashPlayer>& Player,
                            bool SecondaryShown);
    void UpdateDashSegueTime(const tyDashEngine& Engine);
    void SetProgressSize(int32_t Width, int32_t Height);
    void ClearProgress();
    // The large-number picture: the shape's cell centred on the main colour.
    QImage LargeTimePicture(int32_t Width, int32_t Height) const;

    int32_t LastProgress() const { return mLastProgress; }
    // Pixels filled by the last bar update (to check the repaint is partial).
    int32_t LastPainted() const { return mLastPainted; }
    int CaptionWrites() const { return mCaptionWrites; }

private:
    void writeLarge(const QString& Text);
    void sizeAndWrite(bool HourLong, const QString& Text);
    void drawBar(double Percent, bool FullWidthCheck);
    void fill(int32_t From, int32_t To, int32_t Bgr);
    void setShape(int32_t Shape);

    QString mLastCountdown;
    int32_t mLastProgress = 0;
    int32_t mProgressDrawnFor = 0;
    int32_t mLastPainted = 0;
    int mCaptionWrites = 0;
};
