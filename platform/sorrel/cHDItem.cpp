// One cart and its text form.
#include "platform/sorrel/cHDItem.h"

#include "platform/sorrel/ModelText.h"

// Found by argument-dependent lookup from the field templates.
static QString toText(const cHDItemHardware& v)
{
    return QString::number(v.Line) + QLatin1Char(';') + QString::number(v.Action);
}

static void fromText(const QString& s, cHDItemHardware& v)
{
    const QStringList parts = s.split(QLatin1Char(';'));
    if (parts.size() != 2)
        return;
    cHDItemHardware h;
    kzsorrel::fromText(parts[0], h.Line);
    kzsorrel::fromText(parts[1], h.Action);
    v = h;
}

using namespace kzsorrel;

// The fields of the text form after HDReference, in the order they are
// written. The audio format is written apart: it is an object of its own.
// clang-format off
#define KZ_HDITEM_FIELDS(X)                                                                    \
    X(Title) X(Artist) X(Description) X(Notes) X(DABNotes) X(WebNotes) X(ExtraNotes)          \
    X(ContentType) X(ContentSubType) X(AudioFormatType) X(AudioFileName) X(ItemLength)        \
    X(Length) X(AudioLength) X(PlayLength) X(IntroLength) X(HookLength) X(TailLength)         \
    X(StartPoint) X(EndPoint) X(Intro) X(IntroStart) X(IntroEnd) X(IntroPoint1)               \
    X(IntroPoint2) X(HookStart) X(HookEnd) X(ExtroStart) X(Extro) X(MarkerPosition)           \
    X(LoopLength) X(LoopValue) X(IntroStartHardware) X(IntroEndHardware) X(HookStartHardware) \
    X(HookEndHardware) X(ExtroHardware) X(EndingType) X(BackColour) X(ForeColour) X(PartID)   \
    X(PartText)
// clang-format on

QString cHDItem::EndingText(int Mode) const
{
    const bool narrow = Mode == 0;
    switch (EndingType) {
    case endNonSpecific:
        return narrow ? QStringLiteral("?") : QStringLiteral("Unknown");
    case endEnds:
        return narrow ? QStringLiteral("C") : QStringLiteral("Cold");
    case endFades:
        return narrow ? QStringLiteral("F") : QStringLiteral("Fades");
    case endSustain:
        return narrow ? QStringLiteral("S") : QStringLiteral("Sustained");
    case endSlowFade:
        return narrow ? QStringLiteral("SF") : QStringLiteral("Slow Fade");
    default:
        return narrow ? QString::number(EndingType) : QStringLiteral("Ending %1").arg(EndingType);
    }
}

QString cHDItem::Serialise() const
{
    static const cHDItem kNew;
    QString text;
    // The reference always goes, so even a new cart has a text of its own.
    putField(text, QStringLiteral("HDReference"), HDReference);
#define X(f) putChanged(text, QStringLiteral(#f), f, kNew.f);
    KZ_HDITEM_FIELDS(X)
#undef X
    if (AudioFormat)
        putValue(text, QStringLiteral("AudioFormat"), AudioFormat->FormatText());
    return text.mid(1);
}

namespace {

const tyFieldTable<cHDItem>& fieldTable()
{
    static const tyFieldTable<cHDItem> table = [] {
        tyFieldTable<cHDItem> t;
        t.field(QStringLiteral("HDReference"), &cHDItem::HDReference);
#define X(f) t.field(QStringLiteral(#f), &cHDItem::f);
        KZ_HDITEM_FIELDS(X)
#undef X
        t.add(QStringLiteral("AudioFormat"), [](cHDItem& o, QStringView escaped) {
            const QString format = unescape(escaped);
            if (format.isEmpty())
                return;
            o.AudioFormat = std::make_shared<cAudioFormat>();
            o.AudioFormat->setFormatText(format);
        });
        return t;
    }();
    return table;
}

} // namespace

bool cHDItem::Deserialise(const QString& Text)
{
    cHDItem item;
    fieldTable().read(Text, item);
    *this = std::move(item);
    return !HDReference.isEmpty();
}

bool cHDItem::operator==(const cHDItem& other) const
{
#define X(f) &&sameField(f, other.f)
    return sameField(HDReference, other.HDReference) KZ_HDITEM_FIELDS(X) &&
           sameField(AudioFormat, other.AudioFormat);
#undef X
}
