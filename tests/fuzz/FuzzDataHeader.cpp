// The header of a data connection ("PUT", the reference, a 0 byte) as the
// server sends it, in pieces of any size.
#include "net/cNetDataChannel.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.isEmpty())
        return 0;
    // The first byte is the size of the pieces the rest arrives in.
    const qsizetype piece = 1 + static_cast<unsigned char>(bytes[0]) * 17;
    cDataHeaderReader reader;
    qsizetype at = 1;
    while (at < bytes.size()) {
        qsizetype used = 0;
        const QByteArray chunk = bytes.mid(at, piece);
        const auto result = reader.feed(chunk, used);
        if (used < 0 || used > chunk.size())
            __builtin_trap();
        at += used;
        if (result == cDataHeaderReader::Result::Complete) {
            // Upper case may lengthen a letter (ß), so only the reference is bounded.
            if (reader.Reference().size() > cDataHeaderReader::kMaxHeader)
                __builtin_trap();
            reader.clear();
        } else if (result == cDataHeaderReader::Result::TooLong) {
            reader.clear();
        }
    }
    return 0;
}
