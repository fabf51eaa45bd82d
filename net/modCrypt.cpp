// The password digest.
#include "net/modCrypt.h"

#include "platform/os/Cp1252.h"

#include <QCryptographicHash>

namespace modCrypt {

QString MD5String(const QString& Text)
{
    // The server digests the code-page bytes, never UTF-8, so é must be 0xE9.
    const QByteArray digest = QCryptographicHash::hash(kzos::toCp1252(Text), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

} // namespace modCrypt
