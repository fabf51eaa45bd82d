// The auto-play cart: one audio item to be played so that it ends at the top
// of the hour. Its holder calls Check often; Check raises Cue, NearEnd and
// Play once each per item.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// The local time of day; tests inject a fixed clock.
using LocalClock = std::function<QDateTime()>;

namespace clockstrip {

// 3600 x (hour + 1) - seconds since midnight with their fraction, as a single
// real: the seconds left until the hour turns.
float SecondsToTopOfHour(const QTime& now);

// The clock every strip and auto-play cart uses unless one is injected.
LocalClock SystemClock();

} // namespace clockstrip

class cAutoPlay : public QObject {
    Q_OBJECT
public:
    explicit cAutoPlay(QObject* parent = nullptr);

    QString Reference() const { return mReference; }
    QString Caption() const { return mCaption; }
    float Length() const { return mLength; }

    float CueTime() const { return mCueTime; }
    void setCueTime(float value);
    float NearEndTime() const { return mNearEndTime; }
    void setNearEndTime(float value);

    void ClearItem();
    void SetItem(const QString& Reference, const QString& Caption, float Length);
    void Check();

    void setClock(LocalClock clock);

signals:
    void Changed(QString Reference, QString Caption, float Length);
    void Play(QString Reference);
    void NearEnd(QString Reference);
    void Cue(QString Reference);

private:
    void reset();
    template <typename Signal, typename... Args> void raise(Signal signal, Args&&... args);

    QString mReference;
    QString mCaption;
    float mLength = 0;
    float mCueTime = 5;
    float mNearEndTime = 1;
    bool mCueRaised = false;
    bool mNearEndRaised = false;
    bool mPlayRaised = false;
    LocalClock mClock;
};
