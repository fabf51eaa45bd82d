// The guard a handler holds across a nested loop.
#include "platform/os/WaitGuard.h"

#include "platform/os/WaitUntil.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(WaitGuard, HoldsWhileEveryObjectWatchedIsThere)
{
    auto* window = new QObject;
    auto* editor = new QObject;
    const kzos::WaitGuard alive(window, editor);
    const kzos::WaitGuard taken = alive; // as a wait's predicate takes it
    EXPECT_TRUE(alive);
    // The editor goes in the nested loop, the window stays.
    editor->deleteLater();
    EXPECT_EQ(kzos::waitUntil([&] { return !alive; }, 10000), kzos::WaitResult::Condition);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(kzos::WaitGuard(window, editor)) << "taken after the editor went";
    EXPECT_TRUE(kzos::WaitGuard(window));
    delete window;
    const QObject* none = nullptr;
    EXPECT_FALSE(kzos::WaitGuard(none)) << "nothing there to begin with";
}
