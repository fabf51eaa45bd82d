// The parts of the general module that need widgets: message boxes for
// kzGeneral's reports, the loaded-form check and text fitting.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace kzGeneralUi {
// Routes kzGeneral's messages to message boxes (program title, OK button,
// exclamation or stop icon) and sets the arrow pointer while one is shown.
// Call once after the QApplication exists.
void install();
} // namespace kzGeneralUi

namespace kzGeneral {
// True when a loaded form (a top-level window or an MDI child's content)
// has the object name Name exactly.
bool IsFormLoaded(const QString& Name);
// The longest start of Text that fits Width pixels in Picture's font, cut
// back to the last blank when the text had to be cut and a blank was met.
QString TruncateToWidth(const QWidget* Picture, const QString& Text, int32_t Width);
} // namespace kzGeneral
