// The password digest: how the client keeps and sends a password.
#pragma once

#include <QString>

namespace modCrypt {

// MD5 of the text taken as Windows-1252 bytes (one byte a character), as 32
// lower-case hexadecimal digits. Every text, the empty one included, has one.
QString MD5String(const QString& Text);

} // namespace modCrypt
