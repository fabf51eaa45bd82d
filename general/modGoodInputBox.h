// The input box entry point: ask the user for one line of text.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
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

// A choice from Items. True when cancelled, Index then 0; else Index is the
// chosen entry counted as Items counts: from 0 when ItemsBase is 0, else from
// 1. DefaultIndex (counted the same way) is preselected when in range.
bool GoodInputBoxList(const QString& Prompt, const QStringList& Items, int16_t& Index, const QString& Title,
                      QWidget* Owner = nullptr, bool Modal = true, int16_t DefaultIndex = -1,
                      int32_t BackColour = static_cast<int32_t>(0x8000000F), const QIcon& Icon = QIcon(),
                      int ItemsBase = 1);

} // namespace modGoodInputBox
