// The window type that keeps minimise and maximise off a window's frame.
#include "platform/os/WindowFrame.h"

#include <QVariant>
#include <QWindow>

namespace kzos {

namespace {
// The X11 platform's dynamic property for _NET_WM_WINDOW_TYPE, and its value
// for _NET_WM_WINDOW_TYPE_TOOLBAR.
constexpr const char* kWindowTypeProperty = "_q_xcb_wm_window_type";
constexpr int kToolBarType = 0x08;
} // namespace

void setFrameWithoutMinMax(QWindow& Window)
{
    Window.setProperty(kWindowTypeProperty, QVariant(kToolBarType));
    // The platform reads the type each time it applies the flags, and
    // applies them only when they change: so they change and change back.
    const Qt::WindowFlags flags = Window.flags();
    Window.setFlags(flags ^ Qt::WindowSystemMenuHint);
    Window.setFlags(flags);
}

} // namespace kzos
