// Test environment: per-process XDG folders and paths to the source and build trees.
#pragma once

#include <QString>

namespace kztest {

// Points every XDG variable at fresh folders under one temporary root. Called
// by the test main before any test runs.
void setUpFreshXdg();

// The temporary root of this process; removed when the process ends.
QString tempRoot();

// A new empty folder under the temporary root.
QString newTempDir(const QString& hint = QStringLiteral("t"));

QString sourceDir();
QString binaryDir();

}  // namespace kztest
