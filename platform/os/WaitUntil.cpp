// The nested-loop waiter.
#include "platform/os/WaitUntil.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace kzos {

Waiter::~Waiter() = default;

Waiter& Waiter::setPollInterval(int ms)
{
    mPollMs = std::max(1, ms);
    return *this;
}

WaitResult Waiter::run(const std::function<bool()>& condition, int timeoutMs,
                       const std::function<bool()>& abort)
{
    mChecks = 0;
    std::optional<WaitResult> result;
    QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);

    auto check = [&]() -> bool {
        ++mChecks;
        if (condition && condition())
            result = WaitResult::Condition;
        else if (abort && abort())
            result = WaitResult::Aborted;
        else if (deadline.hasExpired())
            result = WaitResult::Deadline;
        return result.has_value();
    };
    if (check())
        return *result;

    QEventLoop loop;
    auto wake = [&]() {
        if (!result && check())
            loop.quit();
    };
    QTimer poll;
    poll.setTimerType(Qt::CoarseTimer);
    poll.setInterval(mPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, wake);
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, wake);
    // A signal's other receivers may update what the predicates read after
    // ours runs, so the check waits until the emission is over: a zero timer
    // fires on the loop's next pass. Unlike a queued call it needs no wake-up
    // of the loop, and several signals of one pass share one check.
    QTimer kick;
    kick.setSingleShot(true);
    kick.setInterval(0);
    QObject::connect(&kick, &QTimer::timeout, &loop, wake);

    QList<QMetaObject::Connection> connections;
    const std::function<void()> wakeLater = [&kick] {
        if (!kick.isActive())
            kick.start();
    };
    // quit() only ends the loop once the event being handled is over.
    const std::function<void()> wakeNow = wake;
    for (const auto& source : mWakeSources)
        connections.append(source.connect(&loop, source.when == WakeCheck::AtOnce ? wakeNow : wakeLater));

    poll.start();
    if (!deadline.isForever())
        end.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime() + 1, 0, INT_MAX)));
    loop.exec();
    for (const auto& c : connections)
        QObject::disconnect(c);
    // The loop was quit from elsewhere (the application is ending): the wait was cut short.
    if (!result && !check())
        return WaitResult::Aborted;
    return *result;
}

WaitResult waitUntil(const std::function<bool()>& condition, int timeoutMs,
                     const std::function<bool()>& abort, int pollMs)
{
    Waiter waiter;
    waiter.setPollInterval(pollMs);
    return waiter.run(condition, timeoutMs, abort);
}

} // namespace kzos
