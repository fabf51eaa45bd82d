// One log entry and its text form.
#include "platform/sorrel/cLogItem.h"

#include "platform/sorrel/ModelText.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace kzsorrel;

// The fields of the text form after ref, in the order they are written. The
// carts are written apart: they are objects of their own.
// clang-format off
#define KZ_LOGITEM_FIELDS(X) \
    X(ItemType) X(ItemFlags) X(ItemStatus) X(ScheduledEndType) X(ActualEndType)           \
    X(HDReference) X(ItemTitle) X(ArtistName) X(ItemNumber) X(ItemTitleNumber)            \
    X(ArtistNumber) X(AlbumNumber) X(CommandText) X(StudioNotes) X(WebNotes) X(DABNotes)  \
    X(ExtraText) X(ItemKey) X(Information) X(InformationString) X(EstimatedLength)        \
    X(ScheduledLength) X(EditedLength) X(EstimatedStartDateTime) X(ItemDate) X(ItemTime)  \
    X(ScheduledDay) X(ScheduledSeconds) X(IsPlaying) X(Played) X(Ticked) X(Changed)       \
    X(FadeInOnLoad) X(UseAltLevel) X(SegueTime) X(ExtroTime) X(ExtroOverride)             \
    X(PreCueOverride) X(FadeInAt) X(FadeInLength) X(EarlyFadeAt) X(EarlyFadeLength)       \
    X(EarlyFadeStart) X(AutoFadeStart) X(AutoFadeLength) X(DuckAt) X(RestoreAt)           \
    X(SweeperReference) X(SweeperHDReference) X(SweeperStartAt) X(VCReference)            \
    X(VCHDReference) X(VCStart) X(VCFadeInAt) X(VCFadeInLength) X(VCEarlyFadeAt)          \
    X(VCEarlyFadeLength) X(EngineAction) X(HardwareEndTestNumber) X(HardwareEndTestState)
// clang-format on

namespace {

const QString kRef = QStringLiteral("ref");
const QString kHDItem = QStringLiteral("HDItem");
const QString kVCHDItem = QStringLiteral("VCHDItem");

std::shared_ptr<cHDItem> readCart(QStringView escaped)
{
    const QString value = unescape(escaped);
    if (value.isEmpty())
        return nullptr;
    auto cart = std::make_shared<cHDItem>();
    cart->Deserialise(value);
    return cart;
}

const tyFieldTable<cLogItem>& fieldTable()
{
    static const tyFieldTable<cLogItem> table = [] {
        tyFieldTable<cLogItem> t;
#define X(f) t.field(QStringLiteral(#f), &cLogItem::f);
        KZ_LOGITEM_FIELDS(X)
#undef X
        return t;
    }();
    return table;
}

} // namespace

double cLogItem::ReferenceDate() const
{
    return kzos::oleDay(Reference);
}

float cLogItem::ReferenceTime() const
{
    return kzos::splitDate(Reference).seconds;
}

kzos::tySplitDate cLogItem::ReferenceSD() const
{
    return kzos::splitDate(Reference);
}

kzos::tySplitDate cLogItem::ItemTimeSD() const
{
    return ItemDate > 0 ? ItemDateTime() : ReferenceSD();
}

QString cLogItem::ScheduledHour() const
{
    // Counted from the day number itself, so a clock change cannot move the hour.
    const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(ScheduledDay)));
    const int hour = std::clamp(static_cast<int>(ScheduledSeconds / 3600.0f), 0, 23);
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
}

QString cLogItem::ItemTypeName(int32_t itemType)
{
    switch (itemType) {
    case itAbsoluteTime:
        return QStringLiteral("Absolute Time");
    case itCart:
        return QStringLiteral("Cart");
    case itLink:
        return QStringLiteral("Link");
    case itAdvertBreak:
        return QStringLiteral("Advert Break");
    case itHardware:
        return QStringLiteral("Hardware");
    case itClockRules:
        return QStringLiteral("Clock Rules");
    case itSong:
        return QStringLiteral("Song");
    case itScript:
        return QStringLiteral("Script");
    case itVoiceLink:
        return QStringLiteral("Voice Link");
    case itCommand:
        return QStringLiteral("Command");
    case itSplitCart:
        return QStringLiteral("Split Cart");
    case itSplitCartGroup:
        return QStringLiteral("Split Cart Group");
    case itSplitAdvertBreak:
        return QStringLiteral("Split Advert Break");
    case itAutoHook:
        return QStringLiteral("Auto-Hook");
    case itResetTime:
        return QStringLiteral("Reset Time");
    case itNewsStory:
        return QStringLiteral("News Story");
    case itNewsAudio:
        return QStringLiteral("News Audio");
    case itSocialPost:
        return QStringLiteral("Social Post");
    case itHourEnd:
        return QStringLiteral("Hour End");
    case itHourStart:
        return QStringLiteral("Hour Start");
    default:
        return QStringLiteral("Unknown (%1)").arg(itemType);
    }
}

QString cLogItem::DescriptionText(int Mode) const
{
    if (Mode == 0)
        return ItemTypeName(ItemType);
    const QString title = ItemTitle.trimmed();
    const QString artist = ArtistName(1).trimmed();
    if (!title.isEmpty())
        return artist.isEmpty() ? title : title + QStringLiteral(" - ") + artist;
    if (!CommandText.trimmed().isEmpty())
        return CommandText.trimmed();
    return ItemTypeName(ItemType);
}

QString cLogItem::Serialise(bool IncludeCarts) const
{
    static const cLogItem kNew;
    QString text;
    putField(text, kRef, Reference);
#define X(f) putChanged(text, QStringLiteral(#f), f, kNew.f);
    KZ_LOGITEM_FIELDS(X)
#undef X
    if (IncludeCarts && HDItem)
        putValue(text, kHDItem, HDItem->Serialise());
    if (IncludeCarts && VCHDItem)
        putValue(text, kVCHDItem, VCHDItem->Serialise());
    // The builder puts a blank before every attribute; the entry begins with ref.
    return text.mid(1);
}

bool cLogItem::Deserialise(const QString& Text, bool ReadCarts, bool& Result)
{
    return Deserialise(QStringView(Text), ReadCarts, Result);
}

bool cLogItem::Deserialise(QStringView Text, bool ReadCarts, bool& Result)
{
    cLogItem item;
    bool refSeen = false, cartSeen = false, linkCartSeen = false;
    fieldTable().read(Text, item, [&](const kzGeneral::tyAttributeView& a) {
        auto is = [&a](const QString& name) { return sameName(a.Name, name); };
        if (is(kRef) && !std::exchange(refSeen, true)) {
            const QString value = unescape(a.Value);
            Result = !value.isEmpty();
            fromText(value, item.Reference);
        } else if (ReadCarts && is(kHDItem) && !std::exchange(cartSeen, true)) {
            item.HDItem = readCart(a.Value);
        } else if (ReadCarts && is(kVCHDItem) && !std::exchange(linkCartSeen, true)) {
            item.VCHDItem = readCart(a.Value);
        }
    });
    if (!refSeen)
        Result = false;
    *this = std::move(item);
    return Result;
}

bool cLogItem::Deserialise(const QString& Text, bool ReadCarts)
{
    bool result = false;
    return Deserialise(Text, ReadCarts, result);
}

bool cLogItem::operator==(const cLogItem& other) const
{
#define X(f) &&sameField(f, other.f)
    return sameField(Reference, other.Reference) KZ_LOGITEM_FIELDS(X) && sameField(HDItem, other.HDItem) &&
           sameField(VCHDItem, other.VCHDItem);
#undef X
}
