// The frame of a window that may be neither minimised nor maximised.
#pragma once

class QWindow;

namespace kzos {

// Gives Window a frame with its title and close box and no minimise or
// maximise button. Window managers take those buttons from the window's
// type, not from the Motif hints the window flags write (openbox keeps both
// for a normal, dialog or utility window), so the window is typed a tool bar,
// which they frame without either. Call it once the native window exists and
// before the window is first shown; platforms without window types ignore it.
void setFrameWithoutMinMax(QWindow& Window);

} // namespace kzos
