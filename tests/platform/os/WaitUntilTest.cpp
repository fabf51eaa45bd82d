// The nested-loop waiter: how it ends, and that it sleeps instead of spinning.
#include "platform/os/WaitUntil.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

using kzos::WaitResult;

TEST(WaitUntil, EndsOnConditionAbortOrDeadline)
{
    bool done = false;
    QTimer::singleShot(5, [&] { done = true; });
    EXPECT_EQ(kzos::waitUntil([&] { return done; }, 10000), WaitResult::Condition);

    bool closed = false;
    QTimer::singleShot(5, [&] { closed = true; });
    EXPECT_EQ(kzos::waitUntil([] { return false; }, 10000, [&] { return closed; }), WaitResult::Aborted);

    EXPECT_EQ(kzos::waitUntil([] { return false; }, 20, [] { return false; }), WaitResult::Deadline);
    EXPECT_EQ(kzos::waitUntil([] { return false; }, 0), WaitResult::Deadline);
    // The longest deadline a caller can pass does not upset the timers.
    bool soon = false;
    QTimer::singleShot(5, [&] { soon = true; });
    EXPECT_EQ(kzos::waitUntil([&] { return soon; }, INT_MAX), WaitResult::Condition);

    // Both at once: the condition wins, and a condition that holds needs no loop.
    kzos::Waiter waiter;
    EXPECT_EQ(waiter.run([] { return true; }, 1000, [] { return true; }), WaitResult::Condition);
    EXPECT_EQ(waiter.lastChecks(), 1);
}

TEST(WaitUntil, DeliversEventsWhileWaiting)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    EXPECT_EQ(kzos::waitUntil([&] { return ticks >= 3; }, 10000), WaitResult::Condition);
}

TEST(WaitUntil, SleepsBetweenChecks)
{
    // Over a 100 ms wait with a 20 ms poll the predicates are checked a handful
    // of times; a spinning loop would check them many thousands of times.
    kzos::Waiter waiter;
    waiter.setPollInterval(20);
    int calls = 0;
    EXPECT_EQ(waiter.run([&] { return ++calls < 0; }, 100), WaitResult::Deadline);
    EXPECT_EQ(waiter.lastChecks(), calls);
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, 20);
}

TEST(WaitUntil, AWakeSignalEndsTheWaitWithoutWaitingForThePoll)
{
    kzos::Waiter waiter;
    waiter.setPollInterval(60 * 60 * 1000); // the poll would never come in time
    bool done = false;
    QTimer trigger;
    trigger.setSingleShot(true);
    waiter.wakeOn(&trigger, &QTimer::timeout);
    // The receiver that sets the flag is connected after the waiter's own, so
    // the check must come after the whole emission to see it.
    QTimer::singleShot(0, [&] {
        QObject::connect(&trigger, &QTimer::timeout, [&] { done = true; });
        trigger.start(5);
    });
    EXPECT_EQ(waiter.run([&] { return done; }, 60 * 1000), WaitResult::Condition);
    EXPECT_LE(waiter.lastChecks(), 3);
}

TEST(WaitUntil, AWakeChecksAfterTheEmissionOrAtOnce)
{
    // A receiver connected after the waiter's own sees whether the check already ran.
    const struct {
        kzos::WakeCheck when;
        int checksSeenDuringEmission;
    } cases[] = {{kzos::WakeCheck::AfterEmission, 1}, {kzos::WakeCheck::AtOnce, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.when));
        QTimer trigger;
        trigger.setSingleShot(true);
        bool done = false;
        QObject::connect(&trigger, &QTimer::timeout, [&] { done = true; });
        int checks = 0, seen = -1;
        kzos::Waiter waiter;
        waiter.setPollInterval(60 * 60 * 1000).wakeOn(&trigger, &QTimer::timeout, c.when);
        QTimer::singleShot(0, [&] {
            QObject::connect(&trigger, &QTimer::timeout, [&] { seen = checks; });
            trigger.start(1);
        });
        EXPECT_EQ(waiter.run(
                      [&] {
                          ++checks;
                          return done;
                      },
                      60 * 1000),
                  WaitResult::Condition);
        EXPECT_EQ(seen, c.checksSeenDuringEmission);
        EXPECT_EQ(checks, 2);
    }
}

TEST(WaitUntil, NestedWaitsEndInOrder)
{
    bool inner = false, outer = false;
    QTimer::singleShot(1, [&] {
        QTimer::singleShot(5, [&] { inner = true; });
        EXPECT_EQ(kzos::waitUntil([&] { return inner; }, 10000), WaitResult::Condition);
        outer = true;
    });
    EXPECT_EQ(kzos::waitUntil([&] { return outer; }, 10000), WaitResult::Condition);
    EXPECT_TRUE(inner);
}
