// The animated GIF control: loading in two phases (frame 1 at once, the rest
// a moment later so the first frame shows without waiting), the frame timer
// with its loop count, and the saved properties.
#include "controls/input/uAnimatedGif.h"

#include "controls/input/GifWriter.h"
#include "controls/render/ControlSupport.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cstdlib>

using namespace brenlow::gif;

namespace {

constexpr int kDecodeDelayMs = 20;

class QtAnimationTimer : public AnimationTimer {
public:
    QtAnimationTimer()
    {
        mTimer.setSingleShot(true);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (fired)
                fired();
        });
    }
    void start(int ms) override { mTimer.start(ms); }
    void stop() override { mTimer.stop(); }

private:
    QTimer mTimer;
};

} // namespace

uAnimatedGif::uAnimatedGif(QWidget* parent) : QWidget(parent)
{
    setAnimationTimer(std::make_unique<QtAnimationTimer>());
    resize(32, 32);
}

uAnimatedGif::~uAnimatedGif()
{
    mDecodePending = false;
    resetImage();
}

void uAnimatedGif::setAnimationTimer(std::unique_ptr<AnimationTimer> timer)
{
    if (mTimer)
        mTimer->stop();
    mTimer = std::move(timer);
    mTimer->fired = [this] { onTimer(); };
}

void uAnimatedGif::repaintNow()
{
    brenlow::repaintNow(this);
}

// ---- loading ----

bool uAnimatedGif::LoadAnimatedGIF(const QString& FileName)
{
    QFile file(FileName);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        if (size > kMaxFileBytes) {
            mGifData.clear();
        } else if (size > 0) {
            QByteArray bytes = file.read(size);
            mGifData = bytes.size() == size ? bytes : QByteArray();
        }
    }
    if (loadGifData() == 0)
        return false;
    if (mStretch == gfsActualSize || mStretch == gfsScaleAlways || mStretch == gfsShrinkScaleToFit)
        fitToImage();
    return true;
}

void uAnimatedGif::setAnimatedGIF(const QByteArray& gifFile)
{
    if (mUserMode)
        return;
    mGifData = gifFile;
    if (!mGifData.isEmpty() && loadGifData() > 0) {
        const ScaleGIFConstants keep = mStretch;
        mStretch = gfsActualSize;
        fitToImage();
        mStretch = keep;
        mCompositor.ScaleX = mCompositor.ScaleY = 1.0;
    } else {
        resetImage();
    }
    repaintNow();
    brenlow::notifyChanged(this, "AnimatedGIF");
}

int32_t uAnimatedGif::loadGifData()
{
    mDecodePending = false;
    resetImage();
    mLoops = 0;
    int32_t n = 0;
    if (!mGifData.isEmpty()) {
        n = mGif.Parse(mGifData);
        mLoops = mGif.Loops;
        // A canvas without area can be neither scaled nor drawn.
        if (n > 0 && (mGif.CanvasWidth < 1 || mGif.CanvasHeight < 1))
            n = 0;
        if (n > 0) {
            if (!buildFirstPhase())
                n = 0;
            else if (mUserMode && n == 1)
                repaintNow();
        }
    }
    if (n == 0) {
        mGifData.clear();
        mDecodePending = false;
        resetImage();
    }
    return n;
}

bool uAnimatedGif::buildFirstPhase()
{
    const bool single = !mUserMode || mGif.Frames.size() == 1;
    if (!single && !mCompositor.PrepareCanvas())
        return false;
    if (!mGif.AllocateStrip(single))
        return false;
    mGif.DecodeFrame(1);
    mCurrentFrame = 1;
    int32_t w = width(), h = height();
    if (!mCompositor.ComputeScale(w, h, mStretch))
        return false;
    if (!mUserMode || mGif.Frames.size() == 1) {
        finish(true);
    } else if (mDelayAnimation == gfdNone) {
        buildSecondPhase(true);
    } else {
        mCompositor.ApplyMirror(mMirrored, gfmNone, true, false);
        mCompositor.FirstFrameMirrored = true;
        mDecodePending = true;
        setTimerMode(2);
    }
    return true;
}

void uAnimatedGif::buildSecondPhase(bool startAnimation)
{
    for (int32_t k = 2; k <= int32_t(mGif.Frames.size()); ++k)
        mGif.DecodeFrame(k);
    finish(startAnimation);
}

void uAnimatedGif::finish(bool startAnimation)
{
    mCompositor.ApplyMirror(mMirrored, gfmNone, !mUserMode, false);
    if (mUserMode) {
        mGif.ReleaseData();
        mGifData.clear();
        if (startAnimation && !(mDelayAnimation & 2))
            setTimerMode(1);
    }
}

void uAnimatedGif::resetImage()
{
    if (mTimer)
        mTimer->stop();
    mTimerMode = 0;
    const QByteArray keep = mGifData;
    mGif = GifReader();
    mCompositor.Reset();
    mAction = gfaStop;
    mCurrentFrame = 0;
    mGifData = keep;
}

// ---- timer ----

void uAnimatedGif::setTimerMode(int mode)
{
    if (mode == 0) {
        mTimer->stop();
        mTimerMode = 0;
        mAction = gfaStop;
        // A stop or pause while the rest of the frames wait decodes them
        // now, so a later play never shows empty frames.
        if (mDecodePending) {
            mDecodePending = false;
            buildSecondPhase(false);
        }
        return;
    }
    if (mAction == gfaPlay)
        return;
    mAction = gfaStop;
    const int32_t n = int32_t(mGif.Frames.size());
    if (mCurrentFrame == 0 || !mUserMode || (n <= 1 && mode != 2))
        return;
    mTimerMode = mode;
    if (mode == 2)
        mTimer->start(kDecodeDelayMs);
    else
        mTimer->start(std::max(mGif.Frames[size_t(mCurrentFrame) - 1].DelayMs, mMinFrameDelay));
    mAction = gfaPlay;
}

void uAnimatedGif::onTimer()
{
    if (mTimerMode == 2) {
        mTimer->stop();
        mTimerMode = 0;
        mAction = gfaStop;
        mDecodePending = false;
        buildSecondPhase(true);
        return;
    }
    frameTimer();
}

void uAnimatedGif::frameTimer()
{
    mTimer->stop();
    const int32_t n = int32_t(mGif.Frames.size());
    if (mCurrentFrame == 0 || n == 0)
        return;
    bool goesOn = true;
    ++mCurrentFrame;
    const bool passDone = mCurrentFrame > n;
    if (passDone)
        mCurrentFrame = 1;
    if (n == 1) {
        mLoopsDone = 1;
        mAction = gfaStop;
        goesOn = false;
    } else if (passDone && mLoops != 0) {
        ++mLoopsDone;
        if (mLoopsDone >= mLoops) {
            mAction = gfaStop;
            mLoopsDone = 0;
            goesOn = false;
        }
    }
    mTimerMode = goesOn ? 1 : 0;
    repaintNow();
    if (goesOn && mAction == gfaPlay && mCurrentFrame > 0)
        mTimer->start(std::max(mGif.Frames[size_t(mCurrentFrame) - 1].DelayMs, mMinFrameDelay));
    else if (!goesOn)
        brenlow::raiseSafely("uAnimatedGif.LoopsEnded", [&] { emit LoopsEnded(); });
}

// ---- properties ----

StdPicture uAnimatedGif::AnimatedGIF() const
{
    if (mCurrentFrame == 0)
        return {};
    const QImage img = QImage::fromData(EncodeFrameAsGif(mGif, mCurrentFrame), "GIF");
    return StdPicture::bitmap(img);
}

void uAnimatedGif::setEnabled(bool value)
{
    QWidget::setEnabled(value);
    brenlow::notifyChanged(this, "Enabled");
}

int32_t uAnimatedGif::ActualWidth() const
{
    return mCurrentFrame == 0 ? 0 : mGif.CanvasWidth * brenlow::kTwipsPerPixel;
}

int32_t uAnimatedGif::ActualHeight() const
{
    return mCurrentFrame == 0 ? 0 : mGif.CanvasHeight * brenlow::kTwipsPerPixel;
}

void uAnimatedGif::setStretch(int32_t value)
{
    if (value < 0 || value > 4 || value == mStretch)
        return;
    mStretch = ScaleGIFConstants(value);
    const AnimationActions was = mAction;
    setAction(gfaPause);
    fitToImage();
    setAction(was);
    if (was != gfaPlay)
        repaintNow();
    brenlow::notifyChanged(this, "Stretch");
}

void uAnimatedGif::setMinFrameDelay(int32_t value)
{
    value = std::clamp(value, 10, 32700);
    if (value == mMinFrameDelay)
        return;
    mMinFrameDelay = value;
    brenlow::notifyChanged(this, "Delay");
}

void uAnimatedGif::setLoops(int32_t value)
{
    if (value == mLoops)
        return;
    // The most negative value has no positive twin; it means as many as fit.
    mLoops = int32_t(std::min<int64_t>(std::llabs(int64_t(value)), INT32_MAX));
    brenlow::notifyChanged(this, "Loops");
}

int32_t uAnimatedGif::LoopsRemaining() const
{
    if (mCurrentFrame == 0)
        return -1;
    return mLoops == 0 ? 0 : mLoops - mLoopsDone;
}

void uAnimatedGif::setMirrored(int32_t value)
{
    if (value < 0 || value > 3)
        return;
    if (mCurrentFrame != 0) {
        if (value == mMirrored)
            return;
        const AnimationActions was = mAction;
        setAction(gfaPause);
        mCompositor.ApplyMirror(mMirrored, value, !mUserMode, mUserMode);
        mMirrored = MirrorConstants(value);
        if (was == gfaPlay)
            setAction(gfaPlay);
        else
            repaintNow();
    } else {
        mMirrored = MirrorConstants(value);
    }
    brenlow::notifyChanged(this, "Mirrored");
}

void uAnimatedGif::setAction(int32_t value)
{
    if (mCurrentFrame == 0 || !mUserMode)
        return;
    const int32_t n = int32_t(mGif.Frames.size());
    switch (value) {
    case gfaStop:
        setTimerMode(0);
        mLoopsDone = 0;
        mCurrentFrame = 1;
        repaintNow();
        break;
    case gfaPlay:
        setTimerMode(1);
        break;
    case gfaPause:
        if (mAction != gfaStop) {
            setTimerMode(0);
            mAction = gfaPause;
        }
        break;
    case gfaForward:
        setTimerMode(0);
        mCurrentFrame = mCurrentFrame >= n ? 1 : mCurrentFrame + 1;
        mAction = gfaPause;
        repaintNow();
        break;
    case gfaReset:
        setTimerMode(0);
        mLoopsDone = 0;
        mCurrentFrame = 1;
        repaintNow();
        setTimerMode(1);
        break;
    default:
        break;
    }
}

void uAnimatedGif::setDelayAnimation(int32_t value)
{
    if (value < 0 || value > 3 || value == mDelayAnimation)
        return;
    mDelayAnimation = DelayModeConstants(value);
    brenlow::notifyChanged(this, "DelayAnimation");
}

void uAnimatedGif::setMouseIcon(const StdPicture& value)
{
    mMouseIcon = value;
    if (value.isEmpty())
        unsetCursor();
    else
        setCursor(QCursor(QPixmap::fromImage(value.Image)));
    brenlow::notifyChanged(this, "MouseIcon");
}

void uAnimatedGif::setMousePointer(Qt::CursorShape value)
{
    brenlow::applyMousePointer(this, value, mMouseIcon);
}

void uAnimatedGif::setOffsetX(int32_t value)
{
    mCompositor.OffsetX = value;
    if (!mUserMode || mAction != gfaPlay)
        repaintNow();
}

void uAnimatedGif::setOffsetY(int32_t value)
{
    mCompositor.OffsetY = value;
    if (!mUserMode || mAction != gfaPlay)
        repaintNow();
}

void uAnimatedGif::ReadProperties(const PropertyBag& bag)
{
    mGifData = bag.ReadProperty(QStringLiteral("GIF"), QByteArray()).toByteArray();
    if (mGifData.size() > kMaxFileBytes)
        mGifData.clear();
    mMinFrameDelay = int32_t(std::clamp(bag.ReadProperty(QStringLiteral("Delay"), 50).toInt(), 10, 32700));
    const int stretch = bag.ReadProperty(QStringLiteral("Stretch"), 1).toInt();
    mStretch = stretch >= 0 && stretch <= 4 ? ScaleGIFConstants(stretch) : gfsScaleAlways;
    int delay = bag.ReadProperty(QStringLiteral("DelayLoad"), 1).toInt();
    if (delay == -1)
        delay = 1;
    mDelayAnimation = delay >= 0 && delay <= 3 ? DelayModeConstants(delay) : gfdDelayStartup;
    const int mirror = bag.ReadProperty(QStringLiteral("Mirror"), 0).toInt();
    mMirrored = mirror >= 0 && mirror <= 3 ? MirrorConstants(mirror) : gfmNone;
    QWidget::setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    mMouseIcon = StdPicture::fromVariant(bag.ReadProperty(QStringLiteral("MouseIcon")));
    // The custom pointer is the icon just read, not a shape of its own.
    brenlow::applyMousePointer(this, bag.ReadProperty(QStringLiteral("MousePointer"), 0).toInt(), mMouseIcon);
    mCompositor.OffsetX = bag.ReadProperty(QStringLiteral("OffsetX"), 0).toInt();
    mCompositor.OffsetY = bag.ReadProperty(QStringLiteral("OffsetY"), 0).toInt();
    if (loadGifData() > 0) {
        const qint64 loops = bag.ReadProperty(QStringLiteral("Loops"), mLoops).toLongLong();
        mLoops = int32_t(std::min<int64_t>(std::llabs(loops), INT32_MAX));
    }
    update();
}

void uAnimatedGif::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("GIF"), mGifData, QVariant());
    bag.WriteProperty(QStringLiteral("Delay"), mMinFrameDelay, 50);
    bag.WriteProperty(QStringLiteral("Stretch"), int(mStretch), 1);
    bag.WriteProperty(QStringLiteral("Loops"), mLoops, 0);
    bag.WriteProperty(QStringLiteral("DelayLoad"), int(mDelayAnimation), 1);
    bag.WriteProperty(QStringLiteral("Mirror"), int(mMirrored), 0);
    bag.WriteProperty(QStringLiteral("MouseIcon"), mMouseIcon.toVariant(), QVariant());
    bag.WriteProperty(QStringLiteral("MousePointer"), int(cursor().shape()), 0);
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("OffsetX"), mCompositor.OffsetX, 0);
    bag.WriteProperty(QStringLiteral("OffsetY"), mCompositor.OffsetY, 0);
}

// ---- host events ----

void uAnimatedGif::fitToImage()
{
    if (mCurrentFrame == 0 || mResizing)
        return;
    int32_t w = width(), h = height();
    if (!mCompositor.ComputeScale(w, h, mStretch))
        return;
    mResizing = true;
    resize(w, h);
    mResizing = false;
}

void uAnimatedGif::resizeEvent(QResizeEvent*)
{
    fitToImage();
}

void uAnimatedGif::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (mCompositor.DrawFrame(mCurrentFrame, p, size())) {
        const int32_t k = mCurrentFrame;
        brenlow::raiseSafely("uAnimatedGif.FrameChanged", [&] { emit FrameChanged(k); });
    }
    if (!mUserMode) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
}

void uAnimatedGif::showEvent(QShowEvent*)
{
    if (mAction == gfaPause)
        setTimerMode(1);
}

void uAnimatedGif::hideEvent(QHideEvent*)
{
    setAction(gfaPause);
}

void uAnimatedGif::raiseMouse(void (uAnimatedGif::*signal)(int16_t&, int16_t&, float&, float&),
                              const char* name, QMouseEvent* event, Qt::MouseButtons buttons)
{
    int16_t button = brenlow::vbButtons(buttons);
    int16_t shift = brenlow::vbShift(event->modifiers());
    float x = float(std::floor(event->position().x() * brenlow::kTwipsPerPixel));
    float y = float(std::floor(event->position().y() * brenlow::kTwipsPerPixel));
    brenlow::raiseSafely(name, [&] { (this->*signal)(button, shift, x, y); });
}

void uAnimatedGif::mousePressEvent(QMouseEvent* event)
{
    mPressed = true;
    raiseMouse(&uAnimatedGif::MouseDown, "uAnimatedGif.MouseDown", event, event->button());
}

void uAnimatedGif::mouseReleaseEvent(QMouseEvent* event)
{
    raiseMouse(&uAnimatedGif::MouseUp, "uAnimatedGif.MouseUp", event, event->button());
    if (mPressed && rect().contains(event->position().toPoint()))
        brenlow::raiseSafely("uAnimatedGif.Click", [&] { emit Click(); });
    mPressed = false;
}

void uAnimatedGif::mouseMoveEvent(QMouseEvent* event)
{
    raiseMouse(&uAnimatedGif::MouseMove, "uAnimatedGif.MouseMove", event, event->buttons());
}
