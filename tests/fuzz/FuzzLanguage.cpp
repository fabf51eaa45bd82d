// Language files are plain text anyone can edit beside the program.
#include "general/LocalisationFN.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* name : {"/x/Languages/lang-44-English.txt", "/x/language.txt"}) {
        const QList<LocalisationFN::tyLanguage> languages =
            LocalisationFN::ReadLanguageText(bytes, QString::fromLatin1(name));
        for (const LocalisationFN::tyLanguage& language : languages) {
            // Each text kept was given by the file, so what is kept grows with the file only.
            if (language.Highest < 1 || language.Code < 1 || language.Texts.size() > qsizetype(size))
                __builtin_trap();
            for (auto it = language.Texts.cbegin(); it != language.Texts.cend(); ++it) {
                if (it.key() < 1 || it.key() > language.Highest || it.value().isEmpty() ||
                    it.value().contains(QLatin1Char('\t')))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
