// Removal of a cart's files from the local audio cache.
#pragma once

#include <QString>

namespace CacheFiles {

// Removes every file named Base + ".*" in Base's own folder, ignoring errors.
// Base comes from the cache naming, which is empty for anything that is not a
// valid cart on a usable server; an empty Base removes nothing.
void RemoveMatching(const QString& Base);

} // namespace CacheFiles
