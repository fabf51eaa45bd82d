// The one way to "keep the message loop running until ...": a nested
// QEventLoop that sleeps until a condition holds, an abort condition holds
// (such as "the connection closed") or a deadline passes.
//
// The nested loop delivers every event, including user input, timers and
// deleteLater(): any object the caller uses after the wait may be gone by
// then. A window is watched across the wait by a WaitGuard (WaitGuard.h) and
// asked afterwards, other objects held by a shared_ptr; the predicates
// themselves must cope with that too.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace kzos {

enum class WaitResult {
    Condition, // the condition held
    Aborted,   // the abort predicate held first
    Deadline,  // the time ran out
};

// When a wake signal's check runs: after the emission (the default, as the
// signal's other receivers may still update what the predicates read), or at
// once, for a sender whose receivers that matter were all connected first.
enum class WakeCheck { AfterEmission, AtOnce };

class Waiter {
public:
    Waiter() = default;
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Check the predicates as soon as sender emits signal, instead of at the next poll tick.
    template <typename Sender, typename Signal>
    Waiter& wakeOn(const Sender* sender, Signal signal, WakeCheck when = WakeCheck::AfterEmission)
    {
        // A sender deleted before run() is skipped.
        QPointer<QObject> guard(const_cast<Sender*>(sender));
        mWakeSources.append({[guard, signal](QObject* context, const std::function<void()>& wake) {
                                 if (!guard)
                                     return QMetaObject::Connection();
                                 return QObject::connect(static_cast<const Sender*>(guard.data()), signal,
                                                         context, [wake] { wake(); });
                             },
                             when});
        return *this;
    }

    // Interval at which the predicates are checked when no wake signal came
    // (the loop sleeps in between). At least 1 ms.
    Waiter& setPollInterval(int ms);

    // Runs the nested loop. timeoutMs < 0 waits without deadline. The condition
    // is checked first, so a condition that already holds returns at once
    // without running the loop. When both hold, the condition wins.
    WaitResult run(const std::function<bool()>& condition, int timeoutMs,
                   const std::function<bool()>& abort = {});

    // How many times the predicates were checked during the last run (a
    // measure of how often the loop woke up).
    int lastChecks() const { return mChecks; }

private:
    struct WakeSource {
        std::function<QMetaObject::Connection(QObject*, const std::function<void()>&)> connect;
        WakeCheck when;
    };
    QList<WakeSource> mWakeSources;
    int mPollMs = 10;
    int mChecks = 0;
};

// Short form without wake signals.
WaitResult waitUntil(const std::function<bool()>& condition, int timeoutMs,
                     const std::function<bool()>& abort = {}, int pollMs = 10);

} // namespace kzos
