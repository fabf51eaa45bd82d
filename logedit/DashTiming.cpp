#include "logedit/DashTiming.h"

#include "logedit/DashFormat.h"
#include "logedit/DashImages.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int32_t kRed = 0xFF;
constexpr int32_t kYellow = 0xFFFF;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kIntroGreen = 0x80FF80;

QString up(double v)
{
    return QString::number(DashFormat::RoundUp(v));
}

int32_t rnd(double v)
{
    return static_cast<int32_t>(kzos::roundHalfEven(v));
}

} // namespace

void cDashTiming::setShape(int32_t Shape)
{
    if (CurrentShape != Shape)
        ShowDashLargeTimeShape(Shape);
}

void cDashTiming::ShowDashLargeTimeShape(int32_t Shape)
{
    LargeVisible = true;
    CurrentShape = Shape;
    CountdownVisible = false;
}

void cDashTiming::HideDashLargeTime()
{
    CurrentShape = 0;
    CountdownVisible = true;
    LargeText.clear();
    LargeVisible = false;
}

QImage cDashTiming::LargeTimePicture(int32_t Width, int32_t Height) const
{
    QImage img(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    img.fill(DashImages::Colour(MainColour));
    const QPoint cell = DashImages::ShapeCell(CurrentShape);
    if (cell.x() < 0)
        return img;
    const int x = rnd((Width - DashImages::kShapeCell) / 2.0);
    const int y = rnd((Height - DashImages::kShapeCell) / 2.0);
    const QImage& sheet = DashImages::ShapeSheet();
    const QRgb transparent = QColor(0xBF, 0xBF, 0xFF).rgb();
    for (int j = 0; j < DashImages::kShapeCell; ++j)
        for (int i = 0; i < DashImages::kShapeCell; ++i) {
            const QRgb px = sheet.pixel(cell.x() + i, cell.y() + j);
            if ((px & 0xFFFFFF) != (transparent & 0xFFFFFF) && img.valid(x + i, y + j))
                img.setPixel(x + i, y + j, px);
        }
    return img;
}

void cDashTiming::SetProgressSize(int32_t Width, int32_t Height)
{
    if (Progress.width() == Width && Progress.height() == Height)
        return;
    QImage next(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    next.fill(DashImages::Colour(InnerColour));
    Progress = next;
}

void cDashTiming::ClearProgress()
{
    if (!Progress.isNull())
        Progress.fill(DashImages::Colour(InnerColour));
}

void cDashTiming::fill(int32_t From, int32_t To, int32_t Bgr)
{
    if (Progress.isNull() || To <= From)
        return;
    QPainter g(&Progress);
    g.fillRect(QRect(From, 0, To - From, Progress.height()), DashImages::Colour(Bgr));
    mLastPainted += To - From;
}

void cDashTiming::drawBar(double G, bool CheckWidth)
{
    const int32_t wp = Progress.isNull() ? 0 : Progress.width();
    G = std::clamp(G, 0.0, 100.0);
    const int32_t t = std::clamp(rnd(wp * G / 100.0), 0, wp);
    mLastPainted = 0;
    const bool widthChanged = CheckWidth && wp != mProgressDrawnFor;
    if (t == mLastProgress && !widthChanged)
        return;
    if (widthChanged || t < mLastProgress) {
        fill(t, wp, InnerColour);
        if (CheckWidth)
            mProgressDrawnFor = wp;
    }
    if (t > 0)
        fill(0, t, Colour);
    mLastProgress = t;
}

void cDashTiming::writeLarge(const QString& Text)
{
    if (Text != LargeText) {
        LargeText = Text;
        ++mCaptionWrites;
    }
}

void cDashTiming::sizeAndWrite(bool HourLong, const QString& Text)
{
    const int state = HourLong ? 1 : 0;
    if (CountdownSizedFor != state) {
        CountdownFontSize = HourLong ? 28 : 40;
        CountdownHeight = (HourLong ? 660 : 900) / 15;
        CountdownTop = (GoTop - CountdownHeight) / 2;
        CountdownSizedFor = state;
    }
    if (Text != mLastCountdown) {
        mLastCountdown = Text;
        Countdown = Text;
        ++mCaptionWrites;
    }
}

void cDashTiming::UpdateDashItemTime(const tyDashEngine& E, const std::optional<tyDashPlayer>& P,
                                     bool SecondaryShown)
{
    const cHDItem* hd = P && E.CurrentPlayer != 0 ? P->HDItem.get() : nullptr;
    if (!hd) {
        Countdown.clear();
        mLastCountdown.clear();
        if (CurrentShape != 0)
            HideDashLargeTime();
        ClearProgress();
        return;
    }
    const tyDashPlayer& p = *P;
    if (E.SecondaryReference > 0 && SecondaryShown && E.SecondaryStart > 0) {
        const double v = E.SecondaryStart - p.Position;
        const QString text = v <= 0.1 ? QString() : up(v);
        if (text != SecondarySeconds)
            SecondarySeconds = text;
        if (!text.isEmpty())
            SecondaryVisible = true;
    }
    const bool hourLong = hd->Length(1) >= 3600;
    const double S = std::max(0.0, static_cast<double>(hd->StartPoint(1)));
    const double B = std::max(0.0, p.Position - S);
    QString countdown;
    double D = 0;
    if (p.State != psStopped) {
        D = E.EventRemaining > 0 ? E.EventRemaining : p.TimeRemaining;
        countdown = DashFormat::FormatSeconds(D, hourLong ? 22 : 23);
    }
    QString large;
    double G = 0;
    double H = 0;
    const bool intro = p.PlayPhase == 5 || p.PlayPhase == 10;
    if (intro) {
        H = hd->IntroEnd(1) - S;
        const double left = H - B;
        large = DashFormat::RoundUp(left) > 99 ? QStringLiteral("99+") : up(left);
        Colour = p.PlayPhase == 5 ? kRed : kIntroGreen;
        if (hd->IntroEnd(1) > 0)
            setShape(p.PlayPhase == 5 ? 1 : 2);
        G = H > 0 ? B / H * 100.0 : 0;
    } else if (E.EventRemaining > 0) {
        double total = E.EventRemaining + E.EventElapsed;
        if (total == 0)
            total = 1;
        G = B / total * 100.0;
        if (D <= 5) {
            setShape(4);
            large = up(D);
            Colour = kRed;
        } else if (D > 9) {
            if (CurrentShape != 0)
                HideDashLargeTime();
            Colour = kWhite;
        } else {
            setShape(3);
            large = up(D);
            Colour = kYellow;
        }
    } else {
        double X = hd->MarkerPosition(1);
        if (X == 0)
            X = 0.1;
        if (hd->Length(1) <= 0)
            G = 0;
        else if (hd->EndPoint(1) - X <= 0)
            G = 100;
        else
            G = std::min(100.0, (p.Position - X) / (hd->EndPoint(1) - X) * 100.0);
        if (CurrentShape != 0)
            HideDashLargeTime();
        Colour = kYellow;
    }
    writeLarge(large);
    sizeAndWrite(hourLong, countdown);
    drawBar(G, true);
    if (intro && H > 0 && !Progress.isNull()) {
        const int32_t wp = Progress.width();
        QPainter g(&Progress);
        auto mark = [&](double point, const QColor& c) {
            if (point <= 0)
                return;
            const int32_t x = std::clamp(rnd(point / H * wp), 0, wp);
            g.fillRect(QRect(x, 0, 3, Progress.height()), c);
        };
        mark(hd->IntroPoint1(1), Qt::red);
        mark(hd->IntroPoint2(1), QColor(0, 0xFF, 0));
    }
}

void cDashTiming::UpdateDashSegueTime(const tyDashEngine& E)
{
    if (!E.Exists || E.EventElapsed == 0) {
        Countdown.clear();
        mLastCountdown.clear();
        if (CurrentShape != 0)
            HideDashLargeTime();
        return;
    }
    const double R = E.EventRemaining;
    const double El = E.EventElapsed;
    const bool hourLong = R >= 3600 || El >= 3600;
    const QString countdown = DashFormat::FormatSeconds(R, hourLong ? 22 : 23);
    double total = R + El;
    if (total == 0)
        total = 1;
    QString large;
    if (R <= 5) {
        setShape(4);
        large = up(R);
        Colour = kRed;
    } else if (R > 9) {
        if (CurrentShape != 0)
            HideDashLargeTime();
        Colour = kWhite;
    } else {
        setShape(3);
        large = up(R);
        Colour = kYellow;
    }
    writeLarge(large);
    sizeAndWrite(hourLong, countdown);
    drawBar(El / total * 100.0, false);
}
