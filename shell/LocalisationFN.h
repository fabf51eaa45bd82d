// Localisation: the system's character set for fonts and, as it grows, the
// language table and the program's texts in the user's language.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace LocalisationFN {

// The GDI character set of the system's default ANSI code page; set by InitLocale.
extern int16_t gSysCharSet;

struct tyLanguage {
    QString Name;
    int16_t Code = 1;
    QString FileName;
    QStringList Texts; // indexed by text number, 0 to the highest
};

// Sets the current language to 44 and gSysCharSet from the system's code page
// (Windows-1252 here, so 0), and reads the country values of the system
// locale. With LoadLanguages the language files are read once per process.
void InitLocale(bool LoadLanguages);
// Reads the language files once per run (none are read yet: the table stays
// empty and every text falls back to its default).
void LoadLanguages();
// Code page, as its decimal text, to the GDI character set (0 for any other).
int16_t CodePageToCharset(const QString& CodePage);
// Text up to its first NUL.
QString CutAtNul(const QString& Text);

// The values InitLocale read.
int32_t CurrentLanguageCode();
int32_t CountryCode();
QString CountryName();
QString NativeCountryName();
QString DefaultAnsiCodePage();

} // namespace LocalisationFN
