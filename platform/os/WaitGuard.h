// What a handler holds across a nested loop. A step that waits (a request to
// the server, a dialog, a drag) runs the event loop, and an event it delivers
// may delete the window the handler works on. The handler takes a guard on
// that window, and on whatever else it works on, before its first such step;
// after each one it asks the guard and, once anything watched is gone, stops
// at once, touching nothing of it on the way out:
//
//     const kzos::WaitGuard alive(this);
//     const double ref = log->GetFirstItemReference(start);
//     if (!alive || ref == 0)
//         return;
//     HighlightReference = ref;
//
// A result of the step is stored in the window only after the check. The
// guard is a value: a wait's predicate or a later callback takes a copy.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>

namespace kzos {

class WaitGuard {
public:
    // Watches every object given; one that is null already counts as gone.
    template <typename... Objects>
    explicit WaitGuard(const Objects*... objects) : mWatched{QPointer<const QObject>(objects)...}
    {
        static_assert(sizeof...(Objects) > 0, "a guard watches something");
    }

    // Whether every watched object is still there.
    explicit operator bool() const
    {
        return std::none_of(mWatched.cbegin(), mWatched.cend(),
                            [](const QPointer<const QObject>& o) { return o.isNull(); });
    }

private:
    QVarLengthArray<QPointer<const QObject>, 2> mWatched;
};

} // namespace kzos
