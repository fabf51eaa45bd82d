// The date range control: the rules that keep start before end as rows are
// committed, the checks with their messages, the right-aligned layout and
// the drop-down month calendar.
#include "controls/input/uDateRange.h"

#include "controls/render/ControlSupport.h"
#include "general/LocalisationFN.h"
#include "general/cTextBoxInput.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QDate kDayZero(1899, 12, 30);
const QString kDefaultCaption = QStringLiteral("Date and Time Range:");

using kzos::px;

bool earlier(const tySplitDate& a, const tySplitDate& b)
{
    return a.day < b.day || (a.day == b.day && a.seconds < b.seconds);
}

bool later(const tySplitDate& a, const tySplitDate& b)
{
    return earlier(b, a);
}

bool same(const tySplitDate& a, const tySplitDate& b)
{
    return a.day == b.day && a.seconds == b.seconds;
}

// The hour the seconds fall in; the minutes below it are dropped, never
// rounded up into the next hour.
QString hourText(float seconds)
{
    const int h = std::clamp(int(std::floor(double(seconds) / 3600.0)), 0, 23);
    return QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
}

double hourOf(const QLineEdit* box)
{
    return kzos::Val(box->text());
}

QLineEdit* textBox(QWidget* parent, QRect twips, int maxLength, Qt::Alignment align)
{
    auto* e = new QLineEdit(parent);
    e->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setAlignment(align);
    return e;
}

} // namespace

QString uDateRange::FormatDay(int32_t day)
{
    return QLocale().toString(kDayZero.addDays(day), QStringLiteral("dd MMMM yyyy"));
}

QString uDateRange::FormatWeekday(int32_t day)
{
    return QLocale().toString(kDayZero.addDays(day), QStringLiteral("dddd"));
}

std::optional<int32_t> uDateRange::ParseDay(const QString& input)
{
    const QString text = input.simplified();
    if (text.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QString dateFormats[] = {QStringLiteral("dd MMMM yyyy"),
                                   QStringLiteral("d MMMM yyyy"),
                                   QStringLiteral("d MMM yyyy"),
                                   QStringLiteral("d/M/yyyy"),
                                   QStringLiteral("d.M.yyyy"),
                                   QStringLiteral("yyyy-MM-dd"),
                                   locale.dateFormat(QLocale::ShortFormat),
                                   locale.dateFormat(QLocale::LongFormat)};
    for (const QString& f : dateFormats) {
        const QDate d = locale.toDate(text, f);
        if (d.isValid())
            return int32_t(kDayZero.daysTo(d));
    }
    // A time of day after the date counts toward the nearest day.
    for (const QString& f : dateFormats) {
        for (const char* t : {" hh:mm", " h:mm", " hh:mm:ss", " h:mm:ss"}) {
            const QDateTime dt = locale.toDateTime(text, f + QLatin1String(t));
            if (dt.isValid()) {
                const double serial =
                    double(kDayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
                return int32_t(kzos::roundHalfEven(serial));
            }
        }
    }
    return std::nullopt;
}

uDateRange::uDateRange(QWidget* parent) : QWidget(parent)
{
    LocalisationFN::InitLocale(true);
    mFrame = new QGroupBox(kDefaultCaption, this);
    mFrame->setGeometry(0, 0, px(4275), px(1095));
    mStartButton = new QPushButton(QStringLiteral("From:"), mFrame);
    mEndButton = new QPushButton(QStringLiteral("To:"), mFrame);
    for (QPushButton* b : {mStartButton, mEndButton})
        b->setCheckable(true);
    mStartButton->setGeometry(px(120), px(270), px(615), px(315));
    mEndButton->setGeometry(px(120), px(630), px(615), px(315));
    mStartDay = new QLabel(mFrame);
    mEndDay = new QLabel(mFrame);
    mStartDay->setGeometry(px(780), px(270), px(1035), px(315));
    mEndDay->setGeometry(px(780), px(630), px(1035), px(315));
    for (QLabel* l : {mStartDay, mEndDay}) {
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
    }
    mStartDate = textBox(mFrame, QRect(1860, 270, 1620, 315), 0, Qt::AlignCenter);
    mEndDate = textBox(mFrame, QRect(1860, 630, 1620, 315), 0, Qt::AlignCenter);
    mStartHour = textBox(mFrame, QRect(3540, 270, 315, 315), 2, Qt::AlignLeft);
    mEndHour = textBox(mFrame, QRect(3540, 630, 315, 315), 2, Qt::AlignLeft);
    mStartMinutes = textBox(mFrame, QRect(3840, 270, 315, 315), 2, Qt::AlignLeft);
    mEndMinutes = textBox(mFrame, QRect(3840, 630, 315, 315), 2, Qt::AlignLeft);
    mStartMinutes->setText(QStringLiteral("00"));
    mEndMinutes->setText(QStringLiteral("59"));
    for (QLineEdit* m : {mStartMinutes, mEndMinutes}) {
        m->setReadOnly(true);
        m->setFocusPolicy(Qt::NoFocus);
    }
    mCalendar = new QCalendarWidget(mFrame);
    mCalendar->setGridVisible(false);
    // Too small a calendar cannot show a month: the designed size or its own least.
    const QSize least = mCalendar->minimumSizeHint();
    mCalendar->setGeometry(px(780), px(840), std::max(px(2595), least.width()),
                           std::max(px(2370), least.height()));
    mCalendar->hide();

    mFont = QFont(QStringLiteral("Tahoma"));
    mFont.setPointSizeF(8.25);
    mFrameFont = mFrame->font();

    for (QLineEdit* box : {mStartDate, mEndDate, mStartHour, mEndHour})
        box->installEventFilter(this);
    for (QLineEdit* hour : {mStartHour, mEndHour})
        cTextBoxInput::FilterKeys(hour, 1);
    for (QWidget* w : {static_cast<QWidget*>(mStartButton), static_cast<QWidget*>(mEndButton),
                       static_cast<QWidget*>(mCalendar)})
        w->installEventFilter(this);
    // The calendar's keys and focus belong to the month grid and buttons inside it.
    for (QWidget* w : mCalendar->findChildren<QWidget*>())
        w->installEventFilter(this);
    for (QLineEdit* d : {mStartDate, mEndDate}) {
        QLabel* dayLabel = d == mStartDate ? mStartDay : mEndDay;
        connect(d, &QLineEdit::textChanged, this, [this, dayLabel](const QString& text) {
            if (const auto day = ParseDay(text))
                dayLabel->setText(FormatWeekday(*day));
            raise(&uDateRange::Edited, "uDateRange.Edited");
        });
    }
    for (QLineEdit* h : {mStartHour, mEndHour})
        connect(h, &QLineEdit::textChanged, this,
                [this] { raise(&uDateRange::Edited, "uDateRange.Edited"); });
    connect(mStartButton, &QPushButton::clicked, this,
            [this](bool down) { down ? openCalendar(false) : releaseButton(mStartButton); });
    connect(mEndButton, &QPushButton::clicked, this,
            [this](bool down) { down ? openCalendar(true) : releaseButton(mEndButton); });
    connect(mCalendar, &QCalendarWidget::clicked, this, [this](QDate d) { calendarPicked(d, true); });
    connect(mCalendar, &QCalendarWidget::activated, this, [this](QDate d) { calendarPicked(d, false); });

    tySplitDate today{cDateTimeFunctions::NowSplitDate().day, 0.0f};
    SetStartDate(today);
    tySplitDate todayEnd{cDateTimeFunctions::NowSplitDate().day, 86399.99f};
    SetEndDate(todayEnd);
    mCalendar->setMinimumDate(kDayZero.addDays(36892));
    mCalendar->setMaximumDate(kDayZero.addDays(40000));
    resize(px(4275), FrameHeight());
    applyColours();
    mMessage = [this](const QString& text) {
        QMessageBox::information(this, QApplication::applicationName(), text);
    };
}

void uDateRange::InitProperties()
{
    setEnabled(true);
    setCaption(kDefaultCaption);
}

void uDateRange::raise(void (uDateRange::*signal)(), const char* name)
{
    if (mEventsSuppressed)
        return;
    brenlow::raiseSafely(name, [&] { (this->*signal)(); });
}

// ---- values ----

bool uDateRange::CheckDates(bool SilentMode, bool TestStart, bool TestEnd)
{
    auto fail = [&](const char* text) {
        if (!SilentMode && mMessage)
            mMessage(QLatin1String(text));
        return false;
    };
    if (TestStart) {
        const auto day = ParseDay(mStartDate->text());
        if (!day)
            return fail("You must enter a valid Start Date");
        const double h = hourOf(mStartHour);
        if (h < 0 || h > 23)
            return fail("You must enter a valid Start hour");
        mStart = {*day, float(h * 3600)};
    }
    if (TestEnd) {
        const auto day = ParseDay(mEndDate->text());
        if (!day)
            return fail("You must enter a valid End Date");
        const double h = hourOf(mEndHour);
        if (h < 0 || h > 23)
            return fail("You must enter a valid End hour");
        mEnd = {*day, float(h * 3600 + 3599)};
    }
    if (!(TestStart && TestEnd))
        return true;
    if (earlier(mEnd, mStart))
        return fail("The start time must be before the end time");
    return true;
}

void uDateRange::limitToRange(tySplitDate& sd) const
{
    if (earlier(sd, mEarliest))
        sd = mEarliest;
    if (later(sd, mLatest))
        sd = mLatest;
}

void uDateRange::commitStart()
{
    const auto start = ParseDay(mStartDate->text());
    if (!start)
        return;
    if (const auto end = ParseDay(mEndDate->text())) {
        bool adjusted = false;
        int32_t endDay = *end;
        if (*start > endDay) {
            mEndDate->setText(mStartDate->text());
            endDay = *start;
            adjusted = true;
        }
        if (*start == endDay && hourOf(mEndHour) < hourOf(mStartHour)) {
            mEndHour->setText(mStartHour->text());
            adjusted = true;
        }
        if (adjusted)
            commitEnd();
    }
    const tySplitDate before = mStart;
    CheckDates(true, true, false);
    if (!same(before, mStart))
        raise(&uDateRange::StartChanged, "uDateRange.StartChanged");
}

void uDateRange::commitEnd()
{
    const auto end = ParseDay(mEndDate->text());
    if (!end)
        return;
    if (const auto start = ParseDay(mStartDate->text())) {
        bool adjusted = false;
        int32_t startDay = *start;
        if (*end < startDay) {
            mStartDate->setText(mEndDate->text());
            startDay = *end;
            adjusted = true;
        }
        if (*end == startDay && hourOf(mStartHour) > hourOf(mEndHour)) {
            mStartHour->setText(mEndHour->text());
            adjusted = true;
        }
        if (adjusted)
            commitStart();
    }
    const tySplitDate before = mEnd;
    CheckDates(true, false, true);
    if (!same(before, mEnd))
        raise(&uDateRange::EndChanged, "uDateRange.EndChanged");
}

void uDateRange::SetStartDate(tySplitDate& sdNewValue)
{
    limitToRange(sdNewValue);
    mEventsSuppressed = true;
    mStartDate->setText(FormatDay(sdNewValue.day));
    mStartHour->setText(hourText(sdNewValue.seconds));
    commitStart();
    mEventsSuppressed = false;
}

void uDateRange::SetEndDate(tySplitDate& sdNewValue)
{
    limitToRange(sdNewValue);
    mEventsSuppressed = true;
    mEndDate->setText(FormatDay(sdNewValue.day));
    mEndHour->setText(hourText(sdNewValue.seconds));
    commitEnd();
    mEventsSuppressed = false;
}

tySplitDate uDateRange::GetStartDate()
{
    return CheckDates(true, true, false) ? mStart : tySplitDate{};
}

tySplitDate uDateRange::GetEndDate()
{
    return CheckDates(true, false, true) ? mEnd : tySplitDate{};
}

void uDateRange::SetEarliestDate(const tySplitDate& sdNewValue)
{
    if (later(sdNewValue, mLatest))
        mLatest = sdNewValue;
    mEarliest = sdNewValue;
    mCalendar->setMinimumDate(kDayZero.addDays(sdNewValue.day));
}

void uDateRange::SetLatestDate(const tySplitDate& sdNewValue)
{
    if (earlier(sdNewValue, mEarliest))
        mEarliest = sdNewValue;
    mLatest = sdNewValue;
    mCalendar->setMaximumDate(kDayZero.addDays(sdNewValue.day));
}

void uDateRange::LeaveBox(QLineEdit* box)
{
    if (box == mStartDate || box == mEndDate) {
        if (const auto day = ParseDay(box->text())) {
            const int32_t d = cGeneralFunctions::ClampLong(*day, mEarliest.day, mLatest.day);
            box->setText(FormatDay(d));
            (box == mStartDate ? mStartDay : mEndDay)->setText(FormatWeekday(d));
        }
    } else {
        const int32_t h = cGeneralFunctions::ClampLong(
            int32_t(std::clamp(kzos::roundHalfEven(hourOf(box)), -1.0, 24.0)), 0, 23);
        box->setText(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    }
    (box == mStartDate || box == mStartHour) ? commitStart() : commitEnd();
}

// ---- calendar ----

bool uDateRange::CalendarServesEnd() const
{
    return mServesEnd;
}

int uDateRange::FrameHeight() const
{
    return mFrame->height();
}

void uDateRange::openCalendar(bool end)
{
    mServesEnd = end;
    mCalendar->move((end ? mEndDay : mStartDay)->pos());
    mFrame->resize(mFrame->width(), mCalendar->y() + mCalendar->height() + px(120));
    const auto day = ParseDay((end ? mEndDate : mStartDate)->text());
    mCalendar->setSelectedDate(kDayZero.addDays(day ? *day : mEarliest.day));
    mCalendar->show();
    mCalendar->raise();
    mCalendar->setFocus();
    layoutPass();
}

void uDateRange::releaseButton(QPushButton* button)
{
    button->setChecked(false);
    mCalendar->hide();
    mFrame->resize(mFrame->width(), mEndDay->y() + mEndDay->height() + px(120));
    layoutPass();
}

void uDateRange::calendarPicked(const QDate& date, bool commit)
{
    QLineEdit* box = mServesEnd ? mEndDate : mStartDate;
    if (commit) {
        box->setText(FormatDay(int32_t(kDayZero.daysTo(date))));
        mServesEnd ? commitEnd() : commitStart();
    }
    box->setFocus();
    mCalendar->hide();
    // The calendar no longer has the focus: its button comes up.
    QPushButton* button = mServesEnd ? mEndButton : mStartButton;
    if (button->isChecked())
        releaseButton(button);
}

bool uDateRange::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool inCalendar = watched == mCalendar || (watched->isWidgetType() &&
                                                     mCalendar->isAncestorOf(static_cast<QWidget*>(watched)));
    if (inCalendar)
        box = nullptr; // the calendar's own year box is no date box
    if (box && event->type() == QEvent::FocusIn) {
        const int n = box == mStartDate || box == mEndDate ? 40 : 3;
        QMetaObject::invokeMethod(
            box, [box, n] { box->setSelection(0, std::min<int>(n, box->text().size())); },
            Qt::QueuedConnection);
    } else if (box && event->type() == QEvent::FocusOut) {
        LeaveBox(box);
    } else if (inCalendar && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        releaseButton(mServesEnd ? mEndButton : mStartButton);
        return true;
    } else if (inCalendar && event->type() == QEvent::FocusOut) {
        QWidget* now = QApplication::focusWidget();
        if (now && (now == mCalendar || mCalendar->isAncestorOf(now)))
            return false;
        if (!mServesEnd && now != mStartButton && mStartButton->isChecked())
            releaseButton(mStartButton);
        else if (mServesEnd && now != mEndButton && mEndButton->isChecked())
            releaseButton(mEndButton);
    } else if ((watched == mStartButton || watched == mEndButton) && event->type() == QEvent::FocusIn) {
        auto* button = static_cast<QPushButton*>(watched);
        if (button->isChecked() && mCalendar->isVisible())
            releaseButton(button);
    }
    return false;
}

// ---- layout ----

void uDateRange::layoutPass()
{
    if (mLaying)
        return;
    if (width() < px(4275)) {
        resize(px(4275), height());
        if (isVisible())
            return; // the resize runs its own pass
    }
    if (height() != mFrame->height())
        resize(width(), mFrame->height());
    mLaying = true;
    mFrame->resize(width(), mFrame->height());
    const int minutesLeft = mFrame->width() - px(120) - mEndMinutes->width();
    mStartMinutes->move(minutesLeft, mStartMinutes->y());
    mEndMinutes->move(minutesLeft, mEndMinutes->y());
    const int hourLeft = minutesLeft - px(30) - mStartHour->width();
    mStartHour->move(hourLeft, mStartHour->y());
    mEndHour->move(hourLeft, mEndHour->y());
    const int dateLeft = hourLeft - px(60) - mStartDate->width();
    mStartDate->move(dateLeft, mStartDate->y());
    mEndDate->move(dateLeft, mEndDate->y());
    const int dayLeft = dateLeft - px(30) - mStartDay->width();
    mStartDay->move(dayLeft, mStartDay->y());
    mEndDay->move(dayLeft, mEndDay->y());
    const int buttonWidth = dayLeft - px(30) - mStartButton->x();
    mStartButton->resize(buttonWidth, mStartButton->height());
    mEndButton->resize(buttonWidth, mEndButton->height());
    mLaying = false;
    raise(&uDateRange::Resize, "uDateRange.Resize");
}

void uDateRange::resizeEvent(QResizeEvent*)
{
    layoutPass();
}

// ---- appearance ----

void uDateRange::applyColours()
{
    const QColor back = brenlow::toQColor(brenlow::TranslateColour(mBackColour));
    const QColor fore = brenlow::toQColor(brenlow::TranslateColour(mForeColour));
    for (QWidget* w : std::initializer_list<QWidget*>{this, mFrame, mStartButton, mEndButton, mStartDay,
                                                      mEndDay, mStartMinutes, mEndMinutes}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, back);
        p.setColor(QPalette::Button, back);
        p.setColor(QPalette::Base, w == mStartMinutes || w == mEndMinutes
                                       ? brenlow::toQColor(brenlow::TranslateColour(0x8000000F))
                                       : p.color(QPalette::Base));
        p.setColor(QPalette::WindowText, fore);
        p.setColor(QPalette::ButtonText, fore);
        w->setPalette(p);
    }
    setAutoFillBackground(true);
    const QColor entry = brenlow::toQColor(brenlow::TranslateColour(isEnabled() ? 0x80000005 : 0x8000000F));
    for (QLineEdit* e : {mStartDate, mEndDate, mStartHour, mEndHour}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, entry);
        e->setPalette(p);
    }
}

void uDateRange::setEnabled(bool value)
{
    // The calendar keeps its own state; everything else follows.
    const bool calendar = mCalendar->isEnabled();
    QWidget::setEnabled(value);
    for (QWidget* w :
         std::initializer_list<QWidget*>{mFrame, mStartButton, mEndButton, mStartDay, mEndDay, mStartDate,
                                         mEndDate, mStartHour, mEndHour, mStartMinutes, mEndMinutes})
        w->setEnabled(value);
    mCalendar->setEnabled(calendar);
    applyColours();
    brenlow::notifyChanged(this, "Enabled");
}

void uDateRange::setBackColour(OleColour value)
{
    mBackColour = value;
    applyColours();
    brenlow::notifyChanged(this, "BackColour");
}

void uDateRange::setForeColour(OleColour value)
{
    mForeColour = value;
    applyColours();
    brenlow::notifyChanged(this, "ForeColour");
}

void uDateRange::setFont(const QFont& font)
{
    mFont = font;
    for (QWidget* w :
         std::initializer_list<QWidget*>{mCalendar, mStartButton, mEndButton, mStartDay, mEndDay, mStartDate,
                                         mEndDate, mStartHour, mEndHour, mStartMinutes, mEndMinutes})
        w->setFont(font);
    brenlow::notifyChanged(this, "Font");
}

void uDateRange::setFrameFont(const QFont& font)
{
    mFrameFont = font;
    mFrame->setFont(font);
    // The children keep the font they were given.
    setFont(mFont);
    brenlow::notifyChanged(this, "FrameFont");
}

QString uDateRange::Caption() const
{
    return mFrame->title();
}

void uDateRange::setCaption(const QString& value)
{
    mFrame->setTitle(value);
    brenlow::notifyChanged(this, "Caption");
}

void uDateRange::ReadProperties(const PropertyBag& bag)
{
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    setBackColour(bag.ReadProperty(QStringLiteral("BackColour"), 0x8000000Fu).toUInt());
    setForeColour(bag.ReadProperty(QStringLiteral("ForeColour"), 0x80000012u).toUInt());
    setCaption(bag.ReadProperty(QStringLiteral("Caption"), kDefaultCaption).toString());
    setFont(bag.ReadProperty(QStringLiteral("Font"), mFont).value<QFont>());
    setFrameFont(bag.ReadProperty(QStringLiteral("FrameFont"), mFrameFont).value<QFont>());
}

void uDateRange::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("BackColour"), mBackColour, QVariant());
    bag.WriteProperty(QStringLiteral("ForeColour"), mForeColour, QVariant());
    bag.WriteProperty(QStringLiteral("Font"), mFont, QVariant());
    bag.WriteProperty(QStringLiteral("FrameFont"), mFrameFont, QVariant());
    bag.WriteProperty(QStringLiteral("Caption"), Caption(), kDefaultCaption);
}
