// Localisation: system character set and the language state.
#include "general/LocalisationFN.h"

#include "general/kzGeneral.h"
#include "platform/os/Cp1252.h"
#include "platform/os/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <mutex>

namespace LocalisationFN {

// Follows State::codePage: InitLocale sets both together, and "1252" maps to 0, the value it
// starts with.
int16_t gSysCharSet = 0;

namespace {

// The system's ANSI code page: text on the wire and in files is Windows-1252.
const QString kSystemCodePage = QStringLiteral("1252");

// What the functions here share, read and written under the mutex. The mutex is recursive because
// LoadLanguages holds it while calling InitLocale and LanguageFolder, which lock it again; a plain
// mutex would deadlock there.
struct State {
    std::recursive_mutex mutex;
    // 0 means InitLocale has not run yet, which LoadLanguages tests. It holds the code asked for,
    // even when another language's texts stand in for it.
    int32_t languageCode = 0;
    // Position in languages counted from 1; 0 means no language is selected, and GetText then
    // answers with its defaults.
    int16_t languageIndex = 0;
    // Set once loading has begun, even if a file then fails, so nothing is read again until
    // ResetLanguages clears it.
    bool loaded = false;
    QList<tyLanguage> languages;
    int32_t countryCode = 0;
    QString countryName;
    QString nativeCountryName;
    QString codePage;
    QString languageFolder;
    CaptionSetter captionSetter;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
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
    // A territory not in the table gets 1, the same as the United States and Canada.
    return 1;
}

// The Locked functions take no lock themselves: the caller must hold the state's mutex.
int16_t findLanguageLocked(int32_t Code);
void setLanguageLocked(int32_t Code);

} // namespace

// Sets the locale values and puts the language back to 44 with nothing selected, on later calls
// too. With false, languages already loaded therefore stay unselected until SetLanguage is called.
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
    if (LoadLanguagesToo) {
        // The code is already 44 here, so LoadLanguages does not call back into InitLocale. If the
        // languages were loaded before, it returns at once, and the choice below is what selects
        // one again. That choice also covers a load that broke off early, using the languages read
        // by then.
        LoadLanguages();
        std::lock_guard lock(state().mutex);
        if (findLanguageLocked(44) != 0)
            setLanguageLocked(44);
        else if (!state().languages.isEmpty())
            setLanguageLocked(1);
    }
}

namespace {

// Looks at names only, so a folder whose language files are all empty still counts.
bool hasLanguageFiles(const QString& folder)
{
    const QDir dir(folder);
    const QStringList pattern{QStringLiteral("lang-*.txt")};
    return !QDir(folder + QStringLiteral("/Languages")).entryList(pattern, QDir::Files).isEmpty() ||
           !dir.entryList(pattern, QDir::Files).isEmpty() ||
           QFileInfo::exists(dir.filePath(QStringLiteral("language.txt")));
}

// The files to read, in the order of the three places.
QStringList languageFiles(const QString& folder)
{
    const QStringList pattern{QStringLiteral("lang-*.txt")};
    for (const QString& place : {folder + QStringLiteral("/Languages"), folder}) {
        const QDir dir(place);
        // Sorting by name fixes the order of the languages, and with it their indexes. The first
        // place with a match supplies all the files; the two places are never mixed.
        const QStringList names = dir.entryList(pattern, QDir::Files, QDir::Name);
        if (!names.isEmpty()) {
            QStringList files;
            for (const QString& name : names)
                files.append(dir.filePath(name));
            return files;
        }
    }
    // Returned without checking that it exists: readLanguageFile passes over a missing file as it
    // does an empty one.
    return {QDir(folder).filePath(QStringLiteral("language.txt"))};
}

// A line's fields; CR LF ends lines, a lone CR left by a short line is dropped.
QStringList fieldsOf(const QByteArray& line)
{
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    // Even an empty line gives one field, so size() - 1, the count of text columns, is never
    // negative.
    return kzos::fromCp1252(text).split(QLatin1Char('\t'));
}

// The text number of a line: a positive whole number, else 0.
int32_t textNumber(const QString& field)
{
    // "12" and " 12 " give 12; "12a", "-3" and an empty field give 0, which marks a line without a
    // text.
    bool ok = false;
    const int32_t n = field.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// A language code that must fit 16 bits. Anything else becomes 1: "49" gives 49, while "40000",
// "0" and "de" give 1.
int16_t codeFromText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 && n <= 32767 ? static_cast<int16_t>(n) : int16_t(1);
}

// Position of the language counted from 1, or 0 when it is absent or nothing is loaded. Of several
// languages with the same code the first is found, so the columns after the first in one
// lang-*.txt file, which share its code, are not reached this way.
int16_t findLanguageLocked(int32_t Code)
{
    State& st = state();
    if (!st.loaded)
        return 0;
    for (qsizetype i = 0; i < st.languages.size(); ++i) {
        if (st.languages.at(i).Code == Code)
            return static_cast<int16_t>(i + 1);
    }
    return 0;
}

// Selects Code, or a substitute when it is missing. Asking for 33 without such a language leaves
// the code at 33 but takes the index of 44; asking for a missing 44 tries 1. If the substitute is
// missing too, the index is 0. Before loading, the request is not kept: the code goes to 44.
void setLanguageLocked(int32_t Code)
{
    State& st = state();
    st.languageCode = 44;
    st.languageIndex = 0;
    if (!st.loaded || st.languages.isEmpty())
        return;
    st.languageCode = Code;
    st.languageIndex = findLanguageLocked(Code);
    if (st.languageIndex != 0)
        return;
    st.languageIndex = findLanguageLocked(Code == 44 ? 1 : 44);
}

// False when the file could not be opened: loading stops there.
bool readLanguageFile(const QString& path)
{
    // A missing file has size 0 as well, so it counts as read and loading goes on with the next
    // one.
    if (QFileInfo(path).size() <= 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    state().languages.append(ReadLanguageText(bytes, QFileInfo(path).absoluteFilePath()));
    return true;
}

} // namespace

// Reads a tab-separated table: the first line names one language per column, and each further line
// gives a text number followed by that text in each language. It touches no shared state, so it
// needs no lock. A first line without a tab gives no languages.
QList<tyLanguage> ReadLanguageText(const QByteArray& Bytes, const QString& Path)
{
    const QList<QByteArray> lines = Bytes.split('\n');
    if (lines.isEmpty())
        return {};
    const QStringList header = fieldsOf(lines.first());
    const qsizetype k = header.size() - 1;
    if (k <= 0)
        return {};
    const QString title = QFileInfo(Path).fileName();
    const bool single = title.compare(QStringLiteral("language.txt"), Qt::CaseInsensitive) == 0;
    // Found in a pass of its own, because the second pass needs it to decide whether the header
    // line counts as a text. It is at least 1, even without text lines.
    int32_t highest = 1;
    for (qsizetype l = 1; l < lines.size(); ++l)
        highest = std::max(highest, textNumber(fieldsOf(lines.at(l)).value(0)));
    QList<tyLanguage> languages;
    for (qsizetype i = 1; i <= k; ++i) {
        tyLanguage language;
        language.FileName = Path;
        language.Name = header.at(i);
        if (single) {
            // In language.txt each column carries its own code in brackets: in "Deutsch (49)" the
            // brackets are at 8 and 11, so two characters from 9 on give 49. A name without a pair
            // of brackets gets 1.
            const qsizetype open = language.Name.indexOf(QLatin1Char('('));
            const qsizetype close = open < 0 ? -1 : language.Name.indexOf(QLatin1Char(')'), open + 1);
            language.Code =
                close < 0 ? int16_t(1) : codeFromText(language.Name.mid(open + 1, close - open - 1));
        } else {
            // Otherwise the code comes from the file name and holds for all its columns. For
            // "lang-49-de.txt" the base name is "lang-49-de"; skipping five characters leaves
            // "49-de", and the part before the dash gives 49.
            const QString rest = QFileInfo(Path).completeBaseName().mid(5);
            const qsizetype dash = rest.indexOf(QLatin1Char('-'));
            language.Code = codeFromText(dash < 0 ? rest : rest.left(dash));
        }
        language.Highest = highest;
        languages.append(language);
    }
    for (const QByteArray& line : lines) {
        const QStringList fields = fieldsOf(line);
        const int32_t n = textNumber(fields.value(0));
        // The header counts too, but only inside the range the text lines gave.
        if (n == 0 || n > highest)
            continue;
        // A later line of the same number wins, an empty field included; the
        // columns past a short line keep what they had.
        const qsizetype given = std::min(k, fields.size() - 1);
        for (qsizetype i = 1; i <= given; ++i) {
            QMap<int32_t, QString>& texts = languages[i - 1].Texts;
            // An empty text is removed, not stored, so that GetText falls back to the caller's
            // default.
            if (fields.at(i).isEmpty())
                texts.remove(n);
            else
                texts.insert(n, fields.at(i));
        }
    }
    return languages;
}

// Reads the files once, holding the lock throughout so that no other thread sees a half-filled
// list, and then selects the language whose code is in force.
void LoadLanguages()
{
    std::lock_guard lock(state().mutex);
    if (state().languageCode == 0)
        InitLocale(false);
    if (state().loaded)
        return;
    // Must come before the selection at the end, as the Locked functions find nothing while this
    // is false.
    state().loaded = true;
    const QStringList files = languageFiles(LanguageFolder());
    for (const QString& file : files) {
        if (!readLanguageFile(file))
            return; // what was read stays; no language is selected
    }
    setLanguageLocked(state().languageCode);
}

void SetLanguage(int32_t Code)
{
    std::lock_guard lock(state().mutex);
    setLanguageLocked(Code);
}

// Unlike SetLanguage it accepts no substitute: a missing code gives 0.
int16_t FindLanguage(int32_t Code)
{
    std::lock_guard lock(state().mutex);
    return findLanguageLocked(Code);
}

// Default comes back when no language is selected, when Number is outside 1 to Highest, and when
// the language has a gap at Number.
QString GetText(int32_t Number, const QString& Default)
{
    std::lock_guard lock(state().mutex);
    const State& st = state();
    if (st.languageIndex < 1 || st.languageIndex > st.languages.size())
        return Default;
    const tyLanguage& language = st.languages.at(st.languageIndex - 1);
    if (Number < 1 || Number > language.Highest)
        return Default;
    return language.Texts.value(Number, Default);
}

// Sets captions and tool tips from the selected language, on labels and hover buttons whose Tag
// begins with "~" and a text number. Without a selected language the form keeps its texts.
void TranslateForm(QObject* Form)
{
    if (!Form)
        return;
    tyLanguage language;
    CaptionSetter setter;
    {
        std::lock_guard lock(state().mutex);
        const State& st = state();
        if (st.languageIndex < 1 || st.languageIndex > st.languages.size())
            return;
        // Copied so that the lock is free before any control is touched: the setter and whatever
        // the property changes set off run outside it.
        language = st.languages.at(st.languageIndex - 1);
        setter = st.captionSetter;
    }
    // Text 0 to Highest lie in the language's list; any other is left alone.
    auto inList = [&language](int64_t n) { return n >= 0 && n <= language.Highest; };
    const QList<QObject*> controls = Form->findChildren<QObject*>();
    for (QObject* control : controls) {
        const QString kind = QString::fromLatin1(control->metaObject()->className());
        const bool label = control->inherits("QLabel");
        const bool hover = kind.compare(QStringLiteral("uHoverButton"), Qt::CaseInsensitive) == 0 ||
                           kind == QStringLiteral("HoverCommand");
        if (!label && !hover)
            continue;
        const QString tag = control->property("Tag").toString();
        if (!tag.startsWith(QLatin1Char('~')))
            continue;
        // Collects the digits after the "~" and ignores what follows. "~12abc" gives 12: text 12
        // becomes the caption and text 13 the tool tip. A bare "~" counts as 0.
        qsizetype end = 1;
        while (end < tag.size() && tag.at(end).isDigit())
            ++end;
        bool ok = false;
        const int64_t n = end > 1 ? tag.mid(1, end - 1).toLongLong(&ok) : 0;
        if (end > 1 && !ok)
            continue; // more digits than any text number
        if (inList(n)) {
            // A number in range that has no text gives an empty caption; GetText's default plays
            // no part here.
            const QString text = language.Texts.value(int32_t(n));
            if (label)
                control->setProperty("text", text);
            else if (setter)
                setter(control, text);
        }
        if (inList(n + 1))
            control->setProperty("toolTip", language.Texts.value(int32_t(n + 1)));
    }
}

// Takes effect from the next TranslateForm; forms already translated are not visited again.
void SetCaptionSetter(CaptionSetter Setter)
{
    std::lock_guard lock(state().mutex);
    state().captionSetter = std::move(Setter);
}

bool SetControlsToSysCharSet(QObject* Form)
{
    using namespace kzGeneral;
    // This entry indents the log, so each way out has to write a line with diOutdent to balance
    // it.
    WriteDebugLog(QStringLiteral("Start LocalisationFN:SetControlsToSysCharSet"), dlDetailed, diIndent);
    if (!Form) {
        WriteDebugLog(QStringLiteral("Exit LocalisationFN:SetControlsToSysCharSet - No Form specified"),
                      dlDetailed, diOutdent);
        return false;
    }
    WriteDebugLog(QStringLiteral("Form: ") + Form->objectName(), dlDetailed);
    const QList<QObject*> controls = Form->findChildren<QObject*>();
    const bool result = SetItemsControlsToSysCharSet(&controls);
    WriteDebugLog(QStringLiteral("Finish LocalisationFN:SetControlsToSysCharSet"), dlDetailed, diOutdent);
    return result;
}

bool SetItemsControlsToSysCharSet(const QList<QObject*>* Controls)
{
    using namespace kzGeneral;
    WriteDebugLog(QStringLiteral("Start LocalisationFN:SetItemsControlsToSysCharSet"), dlDetailed, diIndent);
    if (!Controls) {
        WriteDebugLog(
            QStringLiteral("Exit LocalisationFN:SetItemsControlsToSysCharSet - No ItemsControls specified"),
            dlDetailed, diOutdent);
        return false;
    }
    // Qt's fonts choose glyphs by Unicode, not by a character set: nothing to switch.
    WriteDebugLog(QStringLiteral("Finish LocalisationFN:SetItemsControlsToSysCharSet"), dlDetailed,
                  diOutdent);
    return true;
}

// A copy, unaffected by a later reset. CurrentLanguageIndex counts from 1, so its language is at
// that index less one.
QList<tyLanguage> Languages()
{
    std::lock_guard lock(state().mutex);
    return state().languages;
}

int16_t CurrentLanguageIndex()
{
    std::lock_guard lock(state().mutex);
    return state().languageIndex;
}

// Applies to the next load. Once languages are loaded, ResetLanguages must come before
// LoadLanguages for the folder to be read. An empty Folder brings back the search in
// LanguageFolder.
void SetLanguageFolder(const QString& Folder)
{
    std::lock_guard lock(state().mutex);
    state().languageFolder = Folder;
}

// A folder that was set is used unchecked. Otherwise the program's folder comes before the share
// folders, and is also the answer when none has language files, so the caller gets a place to look
// in either way.
QString LanguageFolder()
{
    std::lock_guard lock(state().mutex);
    if (!state().languageFolder.isEmpty())
        return state().languageFolder;
    const QString program = kzos::programFolder();
    if (hasLanguageFiles(program))
        return program;
    for (const QString& folder : kzos::shareFolders()) {
        if (hasLanguageFiles(folder))
            return folder;
    }
    return program;
}

// Keeps languageCode, the folder and the caption setter, so with 49 in force a following
// LoadLanguages selects 49 again. Until then GetText returns defaults.
void ResetLanguages()
{
    std::lock_guard lock(state().mutex);
    state().loaded = false;
    state().languages.clear();
    state().languageIndex = 0;
}

// "1250" gives 238. A page that is not in the table, or text that is no number, gives 0, the same
// as 1252.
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

// Text without a NUL comes back whole; one that begins with a NUL comes back empty.
QString CutAtNul(const QString& Text)
{
    const qsizetype nul = Text.indexOf(QChar(0));
    return nul < 0 ? Text : Text.left(nul);
}

// May name a language that has no texts of its own; CurrentLanguageIndex tells which one is really
// in use.
int32_t CurrentLanguageCode()
{
    std::lock_guard lock(state().mutex);
    return state().languageCode;
}

// 0 until InitLocale has run; the names and the code page below are empty until then.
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

// InitLocale's fixed "1252", not a value asked of the system.
QString DefaultAnsiCodePage()
{
    std::lock_guard lock(state().mutex);
    return state().codePage;
}

} // namespace LocalisationFN
