// Rich-text notes come from the server's log entries and carts.
#include "platform/gadwall/cRtfText.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool ok = false;
    const QString text = cRtfText::ToPlainText(rtf, &ok);
    // The text is never longer than the document.
    if (text.size() > rtf.size())
        __builtin_trap();
    return 0;
}
