// What the log window's own files share and nobody else needs: the trace
// level, the colour and rectangle helpers, and the one scope guard.
#pragma once

#include "controls/render/GraphicTypes.h"
#include "general/kzGeneral.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitGuard.h"

#include <QColor>
#include <QString>

namespace LogDisplayPrivate {

inline constexpr int32_t kLevel = kzGeneral::dlNormal;

// Sets a window's flag for the length of a scope and clears it on every way
// out, unless a wait inside the scope deleted the window.
class FlagGuard {
public:
    FlagGuard(bool& flag, const kzos::WaitGuard& alive) : mFlag(flag), mAlive(alive) { mFlag = true; }
    ~FlagGuard()
    {
        if (mAlive)
            mFlag = false;
    }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& mFlag;
    const kzos::WaitGuard mAlive;
};

inline QColor colour(uint32_t bgr)
{
    return kzos::vbColorToQColor(bgr);
}

inline tyRect toRect(int l, int t, int r, int b)
{
    return tyRect{l, t, r, b};
}

inline QString boolWord(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace LogDisplayPrivate
