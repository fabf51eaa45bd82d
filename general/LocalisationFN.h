// Localisation: the system's character set for fonts and, as it grows, the
// language table and the program's texts in the user's language.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QObject;

namespace LocalisationFN {

// The GDI character set of the system's default ANSI code page; set by InitLocale.
extern int16_t gSysCharSet;

struct tyLanguage {
    QString Name;
    int16_t Code = 1;
    QString FileName;
    // The texts the file gives, by number; a number up to Highest that is not
    // here is an empty text. Kept sparse so that a stray huge number costs nothing.
    QMap<int32_t, QString> Texts;
    int32_t Highest = 1; // the highest text number in the file, at least 1
};

// Sets the current language to 44 and gSysCharSet from the system's code page
// (Windows-1252 here, so 0), and reads the country values of the system
// locale. With LoadLanguages the language files are read once per process.
void InitLocale(bool LoadLanguages);
// Reads the language files once per run: Languages/lang-*.txt beside the
// program, else lang-*.txt beside it, else language.txt; then selects the
// current language code.
void LoadLanguages();
// Selects the language Code, else 1 for 44 and 44 for any other code; with
// neither in the table no language is current.
void SetLanguage(int32_t Code);
// Position (from 1) of the first language with Code; 0 when none.
int16_t FindLanguage(int32_t Code);
// Text Number of the current language, or Default when there is none, the
// number is outside 1 to its highest text, or the text is empty.
QString GetText(int32_t Number, const QString& Default);
// Retitles the labels and hover buttons of Form whose "Tag" property begins
// with "~n": text n becomes the caption, text n + 1 the tooltip.
void TranslateForm(QObject* Form);
// How TranslateForm sets the caption of a control the core cannot reach
// (the hover button); returns false when it does not know the control.
using CaptionSetter = std::function<bool(QObject* Control, const QString& Caption)>;
void SetCaptionSetter(CaptionSetter Setter);
// Fonts here carry no character set: these trace and report success.
bool SetControlsToSysCharSet(QObject* Form);
bool SetItemsControlsToSysCharSet(const QList<QObject*>* Controls);

// The language columns of one file's bytes; Path names the file (its name gives
// the columns' code). No header column: none.
QList<tyLanguage> ReadLanguageText(const QByteArray& Bytes, const QString& Path);

// The language table as loaded.
QList<tyLanguage> Languages();
int16_t CurrentLanguageIndex();
// The folder whose language files are read; empty: the program's folder, or
// the first share folder that holds language files.
void SetLanguageFolder(const QString& Folder);
QString LanguageFolder();
// Forgets the table and the loaded flag so that a test can load other files.
void ResetLanguages();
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
