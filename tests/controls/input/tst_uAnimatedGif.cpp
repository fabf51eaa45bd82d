// The animated GIF control on a timer the test fires itself: frame timing
// with the minimum delay, loop counting and LoopsEnded, the actions, the
// delayed decode, loading from files and saved properties.
#include "GifFixtures.h"

#include "controls/input/uAnimatedGif.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the real timer so that a test steps the animation by hand: the control calls start
// or stop, and the test calls fire where time would have passed. The fixture hands it to the
// control and keeps a raw pointer, and the tests compare what the control reports with the
// intervals recorded here. It is single-shot, so the control has to call start again after a fire
// to keep going.
class FakeTimer : public AnimationTimer {
public:
    void start(int ms) override
    {
        running = true;
        intervals.push_back(ms);
    }
    void stop() override { running = false; }
    void fire()
    {
        // Firing a stopped timer fails the test and returns from this function only; the test body
        // carries on.
        ASSERT_TRUE(running);
        // Cleared before the callback, because fired() may call start for the next frame; clearing
        // it afterwards would wipe out that restart.
        running = false;
        fired();
    }
    bool running = false;
    // Requested waits in milliseconds, in call order and never cleared, so a later load in the
    // same test appends to them.
    std::vector<int> intervals;
};

// Builds a 12 x 8 animation of three full-size frames. Delays are in hundredths of a second as GIF
// stores them, so the default 3 means 30 ms, below the 50 ms minimum the tests expect. delaysCs
// needs at least three entries.
QByteArray threeFrames(int loops, std::vector<int> delaysCs = {3, 10, 10})
{
    giffix::Gif g{12, 8, giffix::rainbow(4), 0, loops, {}};
    for (int i = 0; i < 3; ++i) {
        // The frame number goes into the pattern so that frames differ: the third one has palette
        // entry 2 at its top left, which the delayed decode test relies on.
        giffix::Frame f = giffix::patterned(0, 0, 12, 8, 4, i);
        f.disposal = 1;
        f.delayCs = delaysCs[size_t(i)];
        g.frames.push_back(f);
    }
    return g.frames.size() ? giffix::build(g) : QByteArray();
}

struct AnimatedGif : ::testing::Test {
    QTemporaryDir dir;
    QWidget form;
    uAnimatedGif* gif = new uAnimatedGif(&form);
    // Owned by the control from SetUp on; this pointer is valid only as long as the control keeps
    // the timer.
    FakeTimer* timer = new FakeTimer;
    std::vector<int> shown;
    int loopsEnded = 0;
    void SetUp() override
    {
        gif->setAnimationTimer(std::unique_ptr<AnimationTimer>(timer));
        // Frame numbers arrive 1-based, so a full pass over three frames adds 2, 3, 1.
        QObject::connect(gif, &uAnimatedGif::FrameChanged, [this](int32_t k) { shown.push_back(k); });
        QObject::connect(gif, &uAnimatedGif::LoopsEnded, [this] { ++loopsEnded; });
        form.resize(200, 200);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QString file(const QByteArray& bytes, const char* name = "a.gif")
    {
        const QString path = dir.filePath(name);
        // The file is closed when f goes out of scope on return, so the bytes are written out
        // before a caller opens the path. Reusing the default name replaces the earlier file.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    bool load(const QByteArray& bytes, DelayModeConstants mode = gfdNone)
    {
        // The mode is set before loading because it decides whether the load decodes at once or
        // leaves that to the timer.
        gif->setDelayAnimation(mode);
        return gif->LoadAnimatedGIF(file(bytes));
    }
};

} // namespace

TEST_F(AnimatedGif, LoopsTwiceThenEndsOnFrameOne)
{
    ASSERT_TRUE(load(threeFrames(2)));
    EXPECT_EQ(gif->Loops(), 2);
    EXPECT_EQ(gif->Action(), gfaPlay);
    // Drops what was reported during the load, leaving only the frames caused by fire.
    shown.clear();
    // Six fires make two passes of three frames. The running check ends the loop early if the
    // control stops too soon, instead of firing a stopped timer.
    for (int i = 0; i < 6 && timer->running; ++i)
        timer->fire();
    EXPECT_EQ(shown, std::vector<int>({2, 3, 1, 2, 3, 1}));
    EXPECT_FALSE(timer->running);
    EXPECT_EQ(loopsEnded, 1);
    EXPECT_EQ(gif->Action(), gfaStop);
    // The remaining count is back at the full 2 after the end, ready for another play.
    EXPECT_EQ(gif->LoopsRemaining(), 2);
    // Each frame waits its own delay, never less than the minimum.
    EXPECT_EQ(timer->intervals, std::vector<int>({50, 100, 100, 50, 100, 100}));
}

TEST_F(AnimatedGif, EndlessAndLargeLoopCounts)
{
    ASSERT_TRUE(load(threeFrames(0)));
    // Thirty fires are ten full passes; with a loop count of 0 none of them ends the animation,
    // and the remaining count stays 0.
    for (int i = 0; i < 30; ++i)
        timer->fire();
    EXPECT_EQ(gif->Action(), gfaPlay);
    EXPECT_EQ(gif->LoopsRemaining(), 0);
    const struct {
        int32_t write;
        int32_t stored;
    } loops[] = {{-3, 3}, {65535, 65535}, {INT32_MIN, INT32_MAX}};
    for (const auto& l : loops) {
        gif->setLoops(l.write);
        EXPECT_EQ(gif->Loops(), l.stored);
    }
    // Setting the count also restarts the remaining count from the new value.
    gif->setLoops(65535);
    EXPECT_EQ(gif->LoopsRemaining(), 65535);
}

TEST_F(AnimatedGif, MinFrameDelayIsClamped)
{
    const struct {
        int32_t write, stored;
    } cases[] = {{5, 10}, {40000, 32700}, {70, 70}};
    for (const auto& c : cases) {
        gif->setMinFrameDelay(c.write);
        EXPECT_EQ(gif->MinFrameDelay(), c.stored);
    }
}

TEST_F(AnimatedGif, Actions)
{
    ASSERT_TRUE(load(threeFrames(0)));
    gif->setAction(gfaPause);
    EXPECT_EQ(gif->Action(), gfaPause);
    EXPECT_FALSE(timer->running);
    // Stepping works while paused and leaves the control paused: two steps go from frame 1 to 3,
    // and the third wraps round to 1.
    gif->setAction(gfaForward);
    gif->setAction(gfaForward);
    EXPECT_EQ(gif->CurrentFrame(), 3);
    gif->setAction(gfaForward);
    EXPECT_EQ(gif->CurrentFrame(), 1);
    EXPECT_EQ(gif->Action(), gfaPause);
    gif->setAction(gfaPlay);
    timer->fire();
    EXPECT_EQ(gif->CurrentFrame(), 2);
    // Hiding pauses; showing again plays on from the same frame.
    gif->hide();
    EXPECT_EQ(gif->Action(), gfaPause);
    gif->show();
    EXPECT_EQ(gif->Action(), gfaPlay);
    EXPECT_EQ(gif->CurrentFrame(), 2);
    // Unlike pause, stop goes back to frame 1; reset then starts playing.
    gif->setAction(gfaStop);
    EXPECT_EQ(gif->CurrentFrame(), 1);
    EXPECT_EQ(gif->Action(), gfaStop);
    gif->setAction(gfaReset);
    EXPECT_EQ(gif->Action(), gfaPlay);
    // An unknown action is ignored and the current one stays.
    gif->setAction(99);
    EXPECT_EQ(gif->Action(), gfaPlay);

    // A single frame has nothing to animate, so a request to play leaves the control stopped.
    giffix::Gif one{4, 4, giffix::rainbow(2), 0, -1, {giffix::patterned(0, 0, 4, 4, 2, 0)}};
    ASSERT_TRUE(load(giffix::build(one)));
    gif->setAction(gfaPlay);
    EXPECT_EQ(gif->Action(), gfaStop);
}

TEST_F(AnimatedGif, DelayedDecodeAlwaysCompletes)
{
    ASSERT_TRUE(load(threeFrames(0), gfdDelayStartup));
    // The action already reads as playing although only the 20 ms wait for the decode is running.
    EXPECT_EQ(gif->Action(), gfaPlay);
    EXPECT_EQ(timer->intervals.back(), 20);
    // Stopped before the decode timer fires: the other frames are decoded all the same.
    gif->setAction(gfaStop);
    EXPECT_FALSE(timer->running);
    gif->setAction(gfaForward);
    gif->setAction(gfaForward);
    const QImage third = gif->AnimatedGIF().Image.convertToFormat(QImage::Format_RGB32);
    // An RGB32 pixel reads back with its alpha byte set to 0xFF, so the same byte is added to the
    // palette colour before comparing.
    EXPECT_EQ(third.pixel(0, 0), 0xFF000000u | giffix::rainbow(4)[2]);

    ASSERT_TRUE(load(threeFrames(0), gfdDelayStartup));
    timer->fire(); // the decode: then the animation starts
    EXPECT_EQ(gif->Action(), gfaPlay);
    EXPECT_EQ(timer->intervals.back(), 50);

    ASSERT_TRUE(load(threeFrames(0), gfdDoNotAnimate));
    // The decode still runs from the timer in this mode, but no animation follows it.
    timer->fire();
    EXPECT_EQ(gif->CurrentFrame(), 1);
    EXPECT_EQ(gif->Action(), gfaStop);
}

TEST_F(AnimatedGif, LoadingRefusesWhatIsNoGif)
{
    EXPECT_FALSE(gif->LoadAnimatedGIF(dir.filePath("missing.gif")));
    EXPECT_FALSE(load("not a gif at all"));
    EXPECT_EQ(gif->FrameCount(), 0);
    // With no picture loaded the remaining count is -1, which keeps it apart from the 0 of an
    // endless animation.
    EXPECT_EQ(gif->LoopsRemaining(), -1);
    EXPECT_TRUE(gif->AnimatedGIF().isEmpty());
    QByteArray big = threeFrames(0);
    // The file begins with a valid GIF and exceeds kMaxFileBytes by the length of that GIF, so a
    // good start is not enough to be accepted.
    big.append(QByteArray(int(uAnimatedGif::kMaxFileBytes), '\0'));
    EXPECT_FALSE(load(big));
    ASSERT_TRUE(load(threeFrames(0)));
    EXPECT_EQ(gif->FrameCount(), 3);
    // ActualWidth counts 15 units to a picture pixel, here 180, whereas width() is in widget
    // pixels.
    EXPECT_EQ(gif->ActualWidth(), 12 * 15);
    // Scale always: the control takes the picture's size within its space.
    EXPECT_EQ(gif->height(), gif->width() * 8 / 12);
}

TEST_F(AnimatedGif, MirroredStillFrame)
{
    giffix::Gif g{4, 2, giffix::rainbow(8), 0, -1, {}};
    giffix::Frame f;
    f.width = 4;
    f.height = 2;
    // The rows are 0 1 2 3 and 4 5 6 7. Mirrored horizontally they become 3 2 1 0 and 7 6 5 4, so
    // the top left shows entry 3 and the bottom right entry 4.
    f.pixels = {0, 1, 2, 3, 4, 5, 6, 7};
    g.frames = {f};
    ASSERT_TRUE(load(giffix::build(g)));
    gif->setMirrored(gfmHorizontal);
    QImage img = gif->AnimatedGIF().Image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(0, 0), 0xFF000000u | giffix::rainbow(8)[3]);
    EXPECT_EQ(img.pixel(3, 1), 0xFF000000u | giffix::rainbow(8)[4]);
    // Turning mirroring off has to bring back the unmirrored picture, with entry 0 at the top left
    // again.
    gif->setMirrored(gfmNone);
    img = gif->AnimatedGIF().Image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(0, 0), 0xFF000000u | giffix::rainbow(8)[0]);
}

TEST_F(AnimatedGif, SavedProperties)
{
    PropertyBag bag;
    bag.WriteProperty("GIF", threeFrames(4));
    bag.WriteProperty("Delay", 3, 50);
    bag.WriteProperty("DelayLoad", -1, 1);
    gif->ReadProperties(bag);
    // The saved 3 passes through the same lower limit as a value set in code.
    EXPECT_EQ(gif->MinFrameDelay(), 10);
    EXPECT_EQ(gif->DelayAnimation(), gfdDelayStartup);
    EXPECT_EQ(gif->Loops(), 4); // the stream's own count
    // A saved loop count takes precedence over the 4 in the stream.
    bag.WriteProperty("Loops", 7, 0);
    gif->ReadProperties(bag);
    EXPECT_EQ(gif->Loops(), 7);
    // DelayLoad put the decode on the timer, so it has to fire before the stream is given up.
    timer->fire();
    PropertyBag out;
    gif->WriteProperties(out);
    // Once decoded at run time the stream is gone.
    EXPECT_TRUE(out.ReadProperty("GIF").toByteArray().isEmpty());
    EXPECT_EQ(out.ReadProperty("Loops").toInt(), 7);
}

TEST_F(AnimatedGif, ASavedMouseIconSurvivesAStoreAndALoad)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    gif->setMouseIcon(StdPicture::icon(icon));
    // Setting an icon switches the pointer to the bitmap cursor by itself.
    ASSERT_EQ(gif->MousePointer(), Qt::BitmapCursor);
    PropertyBag bag;
    gif->WriteProperties(bag);
    // Through the host's settings store, as a form saves its controls.
    QSettings store(dir.filePath("form.ini"), QSettings::IniFormat);
    bag.SaveTo(store, "ctlAnim");
    store.sync();
    PropertyBag loadedBag;
    loadedBag.LoadFrom(store, "ctlAnim");
    uAnimatedGif loaded(&form);
    loaded.ReadProperties(loadedBag);
    EXPECT_EQ(loaded.MouseIcon().Image, icon);
    EXPECT_EQ(loaded.MousePointer(), Qt::BitmapCursor);
    // The cursor holds a pixmap, whose image may have another format, so it is converted to that
    // of the icon before comparing.
    EXPECT_EQ(loaded.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), icon);
    // A plain pointer saved with an icon stays the plain pointer.
    loaded.setMousePointer(Qt::CrossCursor);
    PropertyBag cross;
    loaded.WriteProperties(cross);
    uAnimatedGif again(&form);
    again.ReadProperties(cross);
    // Restoring the icon must not switch the pointer to the bitmap cursor as setMouseIcon does, or
    // the saved cross would be lost.
    EXPECT_EQ(again.MousePointer(), Qt::CrossCursor);
    EXPECT_EQ(again.MouseIcon().Image, icon);
}

TEST_F(AnimatedGif, DesignTimeShowsFrameOneAndKeepsTheStream)
{
    // Design mode comes before the picture is set, because at run time the decode discards the
    // stream that is compared below.
    gif->setUserMode(false);
    const QByteArray stream = threeFrames(0);
    gif->setAnimatedGIF(stream);
    EXPECT_EQ(gif->CurrentFrame(), 1);
    EXPECT_EQ(gif->size(), QSize(12, 8));
    gif->setAction(gfaPlay);
    EXPECT_EQ(gif->Action(), gfaStop);
    EXPECT_FALSE(timer->running);
    PropertyBag bag;
    gif->WriteProperties(bag);
    // The saved bytes must equal the input exactly, since the form stores the picture from them.
    EXPECT_EQ(bag.ReadProperty("GIF").toByteArray(), stream);
    // A missing file leaves the stream as it was and parses it again.
    EXPECT_TRUE(gif->LoadAnimatedGIF(dir.filePath("missing.gif")));
}
