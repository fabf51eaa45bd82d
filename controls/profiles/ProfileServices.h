// The outside services the profile store and its dialogs use: the machine
// hive and INI files, the trace, twips, text cleaning and the input box. One
// place, so the rules in ProfileStore read as the store's own.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

namespace ProfileServices {

// Key paths under the machine hive, "\" between the parts.
QString getString(const QString& key, const QString& name);
int32_t getLong(const QString& key, const QString& name);
bool saveString(const QString& key, const QString& name, const QString& value);
bool saveLong(const QString& key, const QString& name, int32_t value);
QStringList subKeys(const QString& key);
bool deleteKey(const QString& key);

QString iniString(const QString& section, const QString& key, const QString& file);

// The library keeps its own copy of the trace settings, which no host can
// reach: they are read from the places a program reads its own (the command
// line, then the machine hive) while tracing is still off, so a failed write
// leaves its trace line.
void settleTrace();
void trace(const QString& message);

int twipsToPixels(int twips);

// Every character that is not a letter or a digit removed.
QString alphaNumericOnly(const QString& text);

// The input box for a new profile's name, at most 20 characters. True when
// the user cancelled.
bool askNewProfileName(QWidget* owner, QString& typed);

} // namespace ProfileServices
