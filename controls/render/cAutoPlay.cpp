// The auto-play cart: announces cue, near-end and start of one item against
// the top of the local hour.
#include "controls/render/cAutoPlay.h"

#include "controls/render/ControlSupport.h"

namespace clockstrip {

// Works out how long the current hour still has to run and compares that with the length of one
// audio item, so that playing can start in time to end on the hour. SetItem loads an item and
// clears the three raised flags; each Check then raises at most one signal, and each signal once
// per item. The holder must keep calling Check, since no timer runs here.
float SecondsToTopOfHour(const QTime& now)
{
    const int hour = now.hour();
    const float sinceMidnight = static_cast<float>(now.msecsSinceStartOfDay() / 1000.0);
    // At 13:59:50 this is 50400 - 50390 = 10; exactly on the hour it is 3600, never 0.
    return static_cast<float>(3600 * (hour + 1)) - sinceMidnight;
}

LocalClock SystemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace clockstrip

cAutoPlay::cAutoPlay(QObject* parent) : QObject(parent), mClock(clockstrip::SystemClock()) {}

template <typename Signal, typename... Args> void cAutoPlay::raise(Signal signal, Args&&... args)
{
    // A holder's failing handler must not stop the caller's timer.
    brenlow::raiseSafely("cAutoPlay", [&] { (this->*signal)(std::forward<Args>(args)...); });
}

void cAutoPlay::setCueTime(float value)
{
    mCueTime = value;
    // A new lead time may already be reached, so the setter itself can raise a signal. Flags stay
    // set, so nothing is repeated.
    Check();
}

void cAutoPlay::setNearEndTime(float value)
{
    mNearEndTime = value;
    Check();
}

void cAutoPlay::setClock(LocalClock clock)
{
    // An empty clock restores the system clock, so mClock can be called without a test.
    mClock = clock ? std::move(clock) : clockstrip::SystemClock();
}

void cAutoPlay::reset()
{
    mReference.clear();
    mCaption.clear();
    // Zero length is what makes Check do nothing when no item is loaded.
    mLength = 0;
    mCueRaised = mNearEndRaised = mPlayRaised = false;
}

void cAutoPlay::ClearItem()
{
    reset();
    raise(&cAutoPlay::Changed, QString(), QString(), 0.0f);
}

void cAutoPlay::SetItem(const QString& Reference, const QString& Caption, float Length)
{
    if (Reference.isEmpty())
        return;
    reset();
    mReference = Reference;
    mCaption = QStringLiteral("AP: ") + Caption;
    mLength = Length;
    // Listeners get the bare caption; only the stored one has the "AP: " prefix.
    raise(&cAutoPlay::Changed, QString(Reference), QString(Caption), float(Length));
}

void cAutoPlay::Check()
{
    if (mLength <= 0)
        return;
    const float left = clockstrip::SecondsToTopOfHour(mClock().time());
    const float nearEnd = mLength + mNearEndTime;
    const float cue = mLength + mCueTime;
    // Copied because a handler may load or clear the item while the signal runs.
    const QString reference = mReference;
    // With length 30 and the default lead times, Cue falls at 35 seconds left, NearEnd at 31 and
    // Play at 30. The most urgent stage is tested first, so an item loaded late skips the earlier
    // signals.
    if (left <= mLength) {
        if (!mPlayRaised) {
            // Set before raising, so a handler that calls Check does not get the signal twice.
            mPlayRaised = true;
            raise(&cAutoPlay::Play, reference);
        }
    } else if (left <= nearEnd) {
        if (!mNearEndRaised) {
            mNearEndRaised = true;
            raise(&cAutoPlay::NearEnd, reference);
        }
    } else if (left <= cue) {
        if (!mCueRaised) {
            mCueRaised = true;
            raise(&cAutoPlay::Cue, reference);
        }
    }
}
