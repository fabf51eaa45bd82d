// The input box entry point: ask the user for one line of text.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

class QWidget;

namespace modGoodInputBox {

// True when the user cancelled (Cancel, Esc or the close box), Result then
// empty; False with Result the text as typed. MaxLength 0 is no limit; a
// PasswordChar masks the typing with its first character. With Modal False
// the call waits with the event loop running until the window is hidden.
bool GoodInputBox(const QString& Prompt, const QString& Title, const QString& Default, int32_t MaxLength,
                  QString& Result, QWidget* Owner = nullptr, const QString& PasswordChar = QString(),
                  bool Modal = true, int32_t BackColour = static_cast<int32_t>(0x8000000F),
                  const QIcon& Icon = QIcon());

} // namespace modGoodInputBox
