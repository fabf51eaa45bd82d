// Profile files hold one or more <profile> elements, each with a <waveformatex>
// giving the audio stream's format; only that is read.
#include "platform/jor/JorWmaProfile.h"

#include <QFile>
#include <QXmlStreamReader>

namespace jor {

namespace {
// Reads a profile file in two steps: readWmaProfiles walks the XML once and collects each
// profile's format as it stands, and loadWmaProfile picks one by number and checks that it can be
// encoded. Both return false with the reason in error. Nothing is kept between calls, so each load
// opens and parses the file again.
constexpr int kTagWmaV2 = 0x161;

// Serves the wording of the error only; loadWmaProfile has already refused the tag. Unlisted tags
// are shown in decimal, so 0x55 reads "format tag 85".
QString refusedCodec(int tag)
{
    switch (tag) {
    case 0x162:
        return QStringLiteral("WMA Pro");
    case 0x163:
        return QStringLiteral("WMA Lossless");
    case 0x0A:
        return QStringLiteral("WMA Voice");
    default:
        return QStringLiteral("format tag %1").arg(tag);
    }
}
} // namespace

// After malformed XML the result is false, but profiles met before the error stay in the list.
bool readWmaProfiles(const QString& file, QList<WmaProfile>& profiles, QString& error)
{
    profiles.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open the WMA profile file '%1': %2").arg(file, f.errorString());
        return false;
    }
    QXmlStreamReader xml(&f);
    bool inProfile = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Element names match in any case because of the lowering; attribute names must match
            // exactly.
            const QString name = xml.name().toString().toLower();
            if (name == QLatin1String("profile")) {
                WmaProfile p;
                p.name = xml.attributes().value(QLatin1String("name")).toString();
                profiles.append(p);
                inProfile = true;
            } else if (name == QLatin1String("waveformatex") && inProfile && profiles.last().formatTag == 0) {
                // A profile keeps the first format whose tag is not 0; later ones are skipped.
                // toInt reads decimal and gives 0 for a missing or non-numeric value, so 0x161
                // must be written as 353.
                const auto a = xml.attributes();
                WmaProfile& p = profiles.last();
                p.formatTag = a.value(QLatin1String("wFormatTag")).toInt();
                p.channels = a.value(QLatin1String("nChannels")).toInt();
                p.sampleRate = a.value(QLatin1String("nSamplesPerSec")).toInt();
                p.bitRate = a.value(QLatin1String("nAvgBytesPerSec")).toInt() * 8;
            }
        } else if (xml.isEndElement() && xml.name().toString().toLower() == QLatin1String("profile")) {
            inProfile = false;
        }
    }
    // The loop also ends on a parse error, so only this test tells a damaged file from a finished
    // one.
    if (xml.hasError()) {
        error = QStringLiteral("the WMA profile file '%1' is not valid XML: %2").arg(file, xml.errorString());
        return false;
    }
    return true;
}

bool loadWmaProfile(const QString& file, int number, WmaProfile& profile, QString& error)
{
    QList<WmaProfile> profiles;
    if (!readWmaProfiles(file, profiles, error))
        return false;
    // Numbers count from 1: 3 gives index 2, while 0 and negative numbers give the first profile.
    const int index = number <= 0 ? 0 : number - 1;
    if (index >= profiles.size()) {
        error = QStringLiteral("the WMA profile file '%1' has no profile %2").arg(file).arg(number);
        return false;
    }
    // The caller's profile is overwritten before the checks below, so it changes even when they
    // fail.
    profile = profiles[index];
    if (profile.formatTag == 0) {
        error = QStringLiteral("profile %1 of '%2' has no audio stream").arg(number).arg(file);
        return false;
    }
    if (profile.formatTag != kTagWmaV2) {
        error =
            QStringLiteral("profile %1 of '%2' uses %3, which cannot be encoded; only WMA (version 2) can")
                .arg(number)
                .arg(file, refusedCodec(profile.formatTag));
        return false;
    }
    if (profile.channels < 1 || profile.channels > 2 || profile.sampleRate <= 0 || profile.bitRate <= 0) {
        error = QStringLiteral("profile %1 of '%2' has an invalid audio format").arg(number).arg(file);
        return false;
    }
    return true;
}

} // namespace jor
