// Localisation: system character set and the language state.
#include "shell/LocalisationFN.h"

#include <QList>
#include <QLocale>

#include <mutex>

namespace LocalisationFN {

int16_t gSysCharSet = 0;

namespace {

// The system's ANSI code page: text on the wire and in files is Windows-1252.
const QString kSystemCodePage = QStringLiteral("1252");

struct State {
    std::recursive_mutex mutex;
    int32_t languageCode = 0;
    int16_t languageIndex = 0;
    bool loaded = false;
    QList<tyLanguage> languages;
    int32_t countryCode = 0;
    QString countryName;
    QString nativeCountryName;
    QString codePage;
};

State& state()
{
    static State s;
    return s;
}

// International calling codes, which the system gives as a locale's country code.
int32_t callingCode(QLocale::Territory territory)
{
    struct Entry {
        QLocale::Territory territory;
        int32_t code;
    };
    static const Entry kCodes[] = {
        {QLocale::UnitedKingdom, 44}, {QLocale::UnitedStates, 1}, {QLocale::Canada, 1},
        {QLocale::Ireland, 353},      {QLocale::Germany, 49},     {QLocale::France, 33},
        {QLocale::Netherlands, 31},   {QLocale::Belgium, 32},     {QLocale::Spain, 34},
        {QLocale::Italy, 39},         {QLocale::Australia, 61},   {QLocale::NewZealand, 64},
        {QLocale::SouthAfrica, 27},   {QLocale::Sweden, 46},      {QLocale::Norway, 47},
        {QLocale::Denmark, 45},
    };
    for (const Entry& e : kCodes) {
        if (e.territory == territory)
            return e.code;
    }
    return 1;
}

} // namespace

void InitLocale(bool LoadLanguagesToo)
{
    {
        std::lock_guard lock(state().mutex);
        state().languageCode = 44;
        state().languageIndex = 0;
        const QLocale system = QLocale::system();
        state().countryCode = callingCode(system.territory());
        state().countryName = CutAtNul(QLocale::territoryToString(system.territory()));
        state().nativeCountryName = CutAtNul(system.nativeTerritoryName());
        state().codePage = CutAtNul(kSystemCodePage);
        gSysCharSet = CodePageToCharset(state().codePage);
    }
    if (LoadLanguagesToo)
        LoadLanguages();
}

void LoadLanguages()
{
    std::lock_guard lock(state().mutex);
    if (state().languageCode == 0)
        InitLocale(false);
    if (state().loaded)
        return;
    state().loaded = true;
    // No language files are read yet; with an empty table no language is in
    // use and every text falls back to its default.
    state().languageIndex = 0;
}

int16_t CodePageToCharset(const QString& CodePage)
{
    struct Entry {
        int codePage;
        int16_t charset;
    };
    static const Entry kTable[] = {
        {932, 128}, {936, 134},  {949, 129},  {950, 136},  {1250, 238}, {1251, 204},
        {1252, 0},  {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186},
    };
    bool ok = false;
    const int codePage = CodePage.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    for (const Entry& e : kTable) {
        if (e.codePage == codePage)
            return e.charset;
    }
    return 0;
}

QString CutAtNul(const QString& Text)
{
    const qsizetype nul = Text.indexOf(QChar(0));
    return nul < 0 ? Text : Text.left(nul);
}

int32_t CurrentLanguageCode()
{
    std::lock_guard lock(state().mutex);
    return state().languageCode;
}

int32_t CountryCode()
{
    std::lock_guard lock(state().mutex);
    return state().countryCode;
}

QString CountryName()
{
    std::lock_guard lock(state().mutex);
    return state().countryName;
}

QString NativeCountryName()
{
    std::lock_guard lock(state().mutex);
    return state().nativeCountryName;
}

QString DefaultAnsiCodePage()
{
    std::lock_guard lock(state().mutex);
    return state().codePage;
}

} // namespace LocalisationFN
