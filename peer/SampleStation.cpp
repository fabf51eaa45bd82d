// The sample station: a week of log in two station databases, with live and
// automated hours, songs, links, advert breaks, voice-link placeholders, time
// markers and commands, and carts whose audio is a generated tone.
#include "peer/SampleStation.h"

#include "net/modCrypt.h"
#include "peer/StationStore.h"
#include "platform/os/Cp1252.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/teasel/cAudioFormat.h"
#include "platform/wendlock/cUser.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace peer {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr int kRate = 44100;

const char* const kSongs[][2] = {
    {"Morning Light", "The Harbour Lights"}, {"Paper Boats", "Ivy Lane"},
    {"Northern Line", "Quiet Engines"},      {"Slow River", "Marla Keane"},
    {"Open Roads", "The Ferrymen"},          {"Copper Sky", "Ivy Lane"},
    {"Falling Leaves", "Tomas Reid"},        {"City Hum", "Quiet Engines"},
    {"Lanterns", "The Harbour Lights"},      {"Blue Hour", "Marla Keane"},
    {"Driftwood", "The Ferrymen"},           {"Small Hours", "Tomas Reid"},
    {"Salt and Stone", "Ivy Lane"},          {"Home Again", "The Harbour Lights"},
    {"Weather Vane", "Quiet Engines"},       {"Long Way Round", "Marla Keane"},
};
constexpr int kSongCount = static_cast<int>(std::size(kSongs));
constexpr int kFirstSong = 1;
constexpr int kFirstAdvert = 101;
constexpr int kAdverts = 6;
constexpr int kFirstJingle = 201;
constexpr int kJingles = 3;

// The carts' audio: a quiet tone, 8-bit mono at a 36th of the cache's rate,
// which the station converts exactly as it prepares a cart; a song's length of
// it takes little room and little time to write.
constexpr int kToneRate = kRate / 36;

// Seconds of a tone of whole hertz as WAV: one second, repeated.
QByteArray toneWav(int frequency, int seconds)
{
    QByteArray second(kToneRate, '\0');
    for (int i = 0; i < kToneRate; ++i)
        second[i] = static_cast<char>(
            128 + std::lround(24 * std::sin(2 * std::numbers::pi * frequency * i / kToneRate)));
    const QByteArray data = second.repeated(seconds);
    QByteArray wav("RIFF");
    auto u32 = [&wav](uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    u32(36 + data.size());
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kToneRate);
    u32(kToneRate);
    u16(1);
    u16(8);
    wav += "data";
    u32(data.size());
    return wav + data;
}

// The station's voice format codes audio in frames of 2048 at the cache's
// rate, and a download keeps whole frames: the length a cart's audio has in
// the cache, which is what the cart gives as its audio's length.
double cachedLength(int seconds)
{
    const double frames = std::ceil(double(seconds) * kRate / 2048);
    return frames * 2048 / kRate;
}

const char* const kPrx = R"(<profile version="589824" storageformat="1" name="Voice links" description="">
  <streamconfig majortype="{73647561-0000-0010-8000-00AA00389B71}" streamnumber="1" streamname="Audio Stream"
      inputname="Audio409" bitrate="64000" bufferwindow="-1" reliabletransport="0" decodercomplexity="" rfc1766langid="en-us">
    <wmmediatype subtype="{00000161-0000-0010-8000-00AA00389B71}" bfixedsizesamples="1" btemporalcompression="0" lsamplesize="2973">
      <waveformatex wFormatTag="353" nChannels="2" nSamplesPerSec="44100" nAvgBytesPerSec="8000" nBlockAlign="2973"
          wBitsPerSample="16" codecdata="008800000F0000000000"/>
    </wmmediatype>
  </streamconfig>
</profile>)";

} // namespace

bool createSampleStation(const QString& folder, QString* error, int firstDay, SampleAudio audio)
{
    QDir().mkpath(folder + QStringLiteral("/audio"));
    const QString dbPath = folder + QStringLiteral("/station.sqlite");
    QFile::remove(dbPath);
    StationStore store;
    if (!store.open(dbPath, error))
        return false;
    store.begin();

    store.setSetting(QStringLiteral("allowcacheclear"), QStringLiteral("1"));
    store.setSetting(QStringLiteral("allowblankpasswords"), QStringLiteral("1"));
    store.setSetting(QStringLiteral("blankdigest"), modCrypt::MD5String(QString()));
    store.setSetting(QStringLiteral("lasthdref"), QString::number(kFirstJingle + kJingles - 1));
    cAudioFormat voice;
    voice.FormatType = 16;
    voice.SampleRate = 44100;
    voice.Channels = 2;
    voice.BitRate = 64000;
    voice.WaveFormatTag = 353;
    voice.WMAProfileNumber = 1;
    voice.WMAProfileFile = QStringLiteral("kiv.prx");
    store.setSetting(QStringLiteral("voicelinkformat"), voice.FormatText());

    QFile prx(folder + QStringLiteral("/kiv.prx"));
    if (prx.open(QIODevice::WriteOnly | QIODevice::Truncate))
        prx.write(kPrx);

    auto addUser = [&store](const QString& login, const QString& password, const QString& name, bool onAir,
                            bool remote) {
        cUser user;
        user.LoginName = login;
        user.UserName = login;
        user.DisplayName = name;
        user.UserGUID = QStringLiteral("{5A1E0000-0000-4000-8000-%1}")
                            .arg(login.toUtf8().toHex().left(12).toUpper(), 12, QLatin1Char('0'));
        // The log shows cart numbers and edited lengths for the sample's users.
        user.Preferences().SavePreference(QStringLiteral("LogDisplayHDRefs"), QStringLiteral("1"));
        user.Preferences().SavePreference(QStringLiteral("LogDisplayEditedLengths"), QStringLiteral("1"));
        store.putUser({login, modCrypt::MD5String(password), user.UserGUID, user.VCard(), onAir, remote});
    };
    addUser(QString::fromLatin1(kSampleUser), QString::fromLatin1(kSamplePassword),
            QStringLiteral("Demo Presenter"), true, true);
    addUser(QString::fromLatin1(kSampleBlankUser), QString(), QStringLiteral("Guest"), false, true);
    addUser(QString::fromLatin1(kSampleNoRightsUser), QStringLiteral("visitor"), QStringLiteral("Visitor"),
            false, false);

    const int day0 = firstDay != 0 ? firstDay : kzos::oleDay(kzos::oleNow());
    const int showcaseHour = firstDay != 0 ? -1 : static_cast<int>(kzos::oleTimeOfDay(kzos::oleNow()) * 24.0);
    const QStringList dbNames = {QStringLiteral("Main"), QStringLiteral("Second")};
    for (int d = 0; d < dbNames.size(); ++d) {
        const QString& db = dbNames[d];
        cDatabaseInfo info;
        info.Name = db;
        info.Description = d == 0 ? QStringLiteral("Main studio") : QStringLiteral("Second studio");
        cStationSettings settings;
        settings.TriggerLevel = 30;
        settings.NormalisePercentage = 95;
        // The log's colours are the settings' own: black text, a pale amber highlight.
        settings.CurrencyName = QStringLiteral("pound");
        settings.SplitLengthTolerance = 5;
        settings.LogDisplayMode = d == 0 ? 1 : 0; // the main studio's log is compact
        // Presenters may put carts, songs and links in the log and mark songs and carts droppable or
        // fadeable.
        settings.CartItemsAllowed = true;
        settings.SongItemsAllowed = true;
        settings.LinkItemsAllowed = true;
        settings.DropFadeItemTypes = {itCart, itSong};
        store.putDatabase({db, info.SaveToText(), settings.SaveToText()}, d + 1);

        // A cart and, once for both databases, its audio: a tone of Frequency hertz.
        auto addCart = [&](int number, const QString& title, const QString& artist, int seconds,
                           int32_t ending, int frequency) {
            cHDItem cart;
            cart.HDReference = QString::number(number);
            cart.Title = title;
            cart.Artist(1) = artist;
            cart.ItemLength = static_cast<float>(seconds);
            cart.Length(1) = static_cast<float>(seconds);
            const int audioSeconds = audio == SampleAudio::CartLengths ? seconds : 1;
            cart.AudioLength(1) = static_cast<float>(cachedLength(audioSeconds));
            cart.PlayLength(1) = static_cast<float>(seconds);
            cart.Extro(1) = static_cast<float>(seconds - 5);
            cart.EndingType = ending;
            store.putCart(db, {number, cart.Serialise(), kzos::oleNow(), QString()});
            if (d > 0)
                return;
            QFile f(folder + QStringLiteral("/audio/%1.wav").arg(number));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(toneWav(frequency, audioSeconds));
        };
        for (int i = 0; i < kSongCount; ++i)
            addCart(kFirstSong + i, QString::fromLatin1(kSongs[i][0]), QString::fromLatin1(kSongs[i][1]),
                    180 + 7 * i, endFades, 220 + 20 * i);
        for (int i = 0; i < kAdverts; ++i)
            addCart(kFirstAdvert + i, QStringLiteral("Advert %1").arg(i + 1),
                    QStringLiteral("Sponsor %1").arg(i + 1), 30, endNonSpecific, 330 + 15 * i);
        for (int i = 0; i < kJingles; ++i)
            addCart(kFirstJingle + i, QStringLiteral("Station ident %1").arg(i + 1), QString(), 8,
                    endNonSpecific, 440 + 20 * i);

        int song = d * 5;
        int advert = 0;
        for (int day = 0; day < 7; ++day) {
            for (int h = 0; h < 24; ++h) {
                const double hour = day0 + day + h / 24.0;
                auto liveHour = [](int hr) { return (hr >= 6 && hr < 10) || (hr >= 16 && hr < 19); };
                // The demo's present hour takes the other mode than the hour before it,
                // so the log shows both kinds of hour side by side.
                const bool live = (day == 0 && h == showcaseHour) ? !liveHour(h - 1) : liveHour(h);
                HourRow hr;
                hr.Reference = hour;
                hr.Mode = live ? 1 : 2;
                hr.AutoFade = !live && h % 2 == 0;
                hr.ShowName = live ? (h < 12 ? QStringLiteral("Breakfast") : QStringLiteral("Drive Time"))
                                   : QStringLiteral("Overnight Automation");
                store.putHour(db, hr);

                int second = 0;
                int entry = 0;
                auto add = [&](int32_t type, auto&& fill, int length) {
                    cLogItem item;
                    item.Reference = hour + second * kSecond;
                    item.ItemType = type;
                    item.ItemStatus = stGood; // scheduled and good
                    item.ScheduledLength = static_cast<float>(length);
                    item.EstimatedLength = length;
                    item.ScheduledEndType = etAuto;
                    item.EstimatedStartDateTime = kzos::splitDate(item.Reference);
                    if (type == itHourStart) {
                        item.Information(1) = static_cast<float>(hr.Mode);
                        if (hr.AutoFade)
                            item.ItemFlags |= flAutoFade;
                        // The hour's own length, as its hour row answers it.
                        item.EstimatedLength = static_cast<int32_t>(hr.EstLength);
                    }
                    // Every few hours one entry of each rarer state: deleted,
                    // ticked, edited, dropped-able, locked, segued.
                    ++entry;
                    if (type == itSong && entry == 4)
                        item.EditedLength = static_cast<float>(length - 25);
                    if (type == itSong && entry == 7)
                        item.ScheduledEndType = etSegue;
                    if (type == itCart && entry == 3)
                        item.ScheduledEndType = etStop;
                    if (type == itAdvertBreak)
                        item.Ticked = h % 2 == 0;
                    if (type == itCart && item.ItemFlags == 0 && entry > 10)
                        item.ItemFlags |= flNoDrop;
                    fill(item);
                    // The store keeps a soft delete apart from the entry's own text.
                    store.putItem(db, {item.Reference, hour, type, item.Serialise(false), item.StudioNotes,
                                       (item.ItemStatus & stDeleted) != 0});
                    second += std::max(length, 1);
                };
                add(
                    itHourStart, [&](cLogItem& i) { i.ItemTitle = hr.ShowName; }, 0);
                add(
                    itAbsoluteTime, [&](cLogItem& i) { i.ItemTitle = QStringLiteral("Top of the hour"); }, 0);
                add(
                    itCart,
                    [&](cLogItem& i) {
                        i.HDReference = QString::number(kFirstJingle + h % kJingles);
                        i.ItemTitle = QStringLiteral("Station ident %1").arg(h % kJingles + 1);
                    },
                    8);
                // The rarer kinds of entry, so a client meets every kind.
                auto addRare = [&] {
                    const std::pair<int32_t, const char*> rare[] = {
                        {itHardware, "Hardware: studio B on"},
                        {itClockRules, "Clock rules"},
                        {itScript, "Script: weather read"},
                        {itSplitCart, "Split cart"},
                        {itSplitCartGroup, "Split cart group"},
                        {itSplitAdvertBreak, "Split advert break"},
                        {itAutoHook, "Auto-hook"},
                        {itResetTime, "Reset time"},
                        {itNewsStory, "News story"},
                        {itNewsAudio, "News audio"},
                        {itSocialPost, "Social post"},
                        {77, "A kind of entry this client does not know"},
                    };
                    for (const auto& [type, title] : rare)
                        add(
                            type,
                            [&, type = type, title = title](cLogItem& i) {
                                i.ItemTitle = QString::fromLatin1(title);
                                switch (type) {
                                case itHardware: // studio B on, line 2
                                    i.Information(1) = 2;
                                    i.Information(2) = 1;
                                    break;
                                case itScript:
                                    i.StudioNotes = QStringLiteral(
                                        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Read the {\\b weather} at "
                                        "12:30\\par Caf\\'e9 opening \\u8364?5 entry}");
                                    break;
                                case itSplitCart:
                                    i.HDReference = QString::number(kFirstJingle);
                                    break;
                                case itSplitCartGroup: // group 1, its lengths outside the tolerance
                                    i.Information(1) = 1;
                                    i.Information(2) = 60;
                                    i.Information(3) = 75;
                                    break;
                                case itAutoHook:
                                    i.Information(1) = 3;
                                    i.Information(2) = 1;
                                    break;
                                case itSocialPost:
                                    i.CommandText = QStringLiteral("twitter");
                                    i.InformationString(1) = QStringLiteral("Drive time starts at four");
                                    break;
                                default:
                                    break;
                                }
                            },
                            5);
                };
                // The hour the demo starts in shows them all near its top, with a
                // deleted entry and one the automation added (drawn italic), so
                // the log window meets every face at once.
                if (day == 0 && h == showcaseHour) {
                    add(
                        itSong,
                        [&](cLogItem& i) {
                            i.HDReference = QString::number(kFirstSong);
                            i.ItemTitle = QString::fromLatin1(kSongs[0][0]);
                            i.ArtistName(1) = QString::fromLatin1(kSongs[0][1]);
                            i.ItemStatus |= stDeleted;
                        },
                        180);
                    add(
                        itSong,
                        [&](cLogItem& i) {
                            i.HDReference = QString::number(kFirstSong + 1);
                            i.ItemTitle = QString::fromLatin1(kSongs[1][0]);
                            i.ArtistName(1) = QString::fromLatin1(kSongs[1][1]);
                            i.ItemFlags |= flItalic;
                        },
                        187);
                    addRare();
                }
                for (int s = 0; s < 4; ++s) {
                    const int n = song++ % kSongCount;
                    add(
                        itSong,
                        [&](cLogItem& i) {
                            i.HDReference = QString::number(kFirstSong + n);
                            i.ItemTitle = QString::fromLatin1(kSongs[n][0]);
                            i.ArtistName(1) = QString::fromLatin1(kSongs[n][1]);
                        },
                        180 + 7 * n);
                    if (s == 1)
                        add(
                            live ? itVoiceLink : itLink,
                            [&](cLogItem& i) {
                                i.ItemTitle = live ? QStringLiteral("Voice link")
                                                   : QStringLiteral("Link: weather and travel");
                                if (!live)
                                    i.StudioNotes = QStringLiteral("Read the travel news");
                            },
                            30);
                }
                add(
                    itAdvertBreak, [&](cLogItem& i) { i.ItemTitle = QStringLiteral("Advert break"); }, 0);
                for (int a = 0; a < 2; ++a) {
                    const int n = advert++ % kAdverts;
                    add(
                        itCart,
                        [&](cLogItem& i) {
                            i.HDReference = QString::number(kFirstAdvert + n);
                            i.ItemTitle = QStringLiteral("Advert %1").arg(n + 1);
                        },
                        30);
                }
                add(
                    itCommand,
                    [&](cLogItem& i) {
                        i.ItemTitle = QStringLiteral("Command");
                        i.CommandText = QStringLiteral("LOADLOG NEXTHOUR");
                    },
                    0);
                if (h == 12)
                    addRare();
                second = 3599;
                add(
                    itHourEnd, [&](cLogItem& i) { i.ItemTitle = QStringLiteral("End of hour"); }, 0);
            }
        }
    }
    store.commit();
    return true;
}

} // namespace peer
