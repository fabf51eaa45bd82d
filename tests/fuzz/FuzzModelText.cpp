// Log items, carts and station settings reach us as text from the server.
#include "platform/os/Cp1252.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"

#include <QByteArray>

#include <algorithm>

// A log item with its cart and notes runs to a few kB; the readers are fuzzed up to that.
constexpr size_t kMaxText = 8192;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size = std::min(size, kMaxText);
    const QString text =
        kzos::fromCp1252(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    cLogItem item;
    if (item.Deserialise(text)) {
        cLogItem again;
        if (!again.Deserialise(item.Serialise(true)) || again.Serialise(true) != item.Serialise(true))
            __builtin_trap();
    }
    cLogItems items;
    (void)items.Deserialise(text);
    cHDItem cart;
    (void)cart.Deserialise(text);
    cDatabaseInfo db;
    (void)db.LoadFromText(text);
    cStationSettings settings;
    settings.LoadFromText(text);
    cUser user;
    user.LoadVCard(text);
    return 0;
}
