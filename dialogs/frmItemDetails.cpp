#include "dialogs/frmItemDetails.h"

#include "audio/MultimediaJorAdditions.h"
#include "controls/input/uHoverButton.h"
#include "controls/render/uPanel.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WindowFrame.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/teasel/cAudioFormat.h"
#include "station/PlaySysGlobals.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>

#include <cmath>
#include <optional>

namespace {

using kzos::px;

QFont tahoma(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// A white panel with its title and the two-line rule under it.
class InfoPanel : public QWidget {
public:
    InfoPanel(QWidget* parent, const QString& title, const QFont& titleFont) : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        auto* t = new QLabel(title, this);
        t->setFont(titleFont);
        t->move(px(180), px(120));
        t->adjustSize();
        rules << 480;
    }
    QList<int> rules; // y of each rule, twips

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int y : rules) {
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawLine(px(180), px(y), width() - px(180), px(y));
            p.setPen(Qt::white);
            p.drawLine(px(180), px(y + 15), width() - px(180), px(y + 15));
        }
    }
};

enum class Icon { Web, Hear, LengthProblem };

QPixmap drawIcon(Icon kind, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Icon::Web:
        p.setBrush(QColor(0x2A, 0x6E, 0xBB));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        p.setPen(QPen(Qt::white, size / 8.0));
        p.drawLine(QPointF(size / 2.0, size * 0.42), QPointF(size / 2.0, size * 0.78));
        p.drawPoint(QPointF(size / 2.0, size * 0.25));
        break;
    case Icon::Hear: {
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.setPen(Qt::NoPen);
        QPainterPath speaker;
        speaker.moveTo(size * 0.1, size * 0.35);
        speaker.lineTo(size * 0.3, size * 0.35);
        speaker.lineTo(size * 0.55, size * 0.12);
        speaker.lineTo(size * 0.55, size * 0.88);
        speaker.lineTo(size * 0.3, size * 0.65);
        speaker.lineTo(size * 0.1, size * 0.65);
        p.drawPath(speaker);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), size / 12.0));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(size * 0.45, size * 0.25, size * 0.4, size * 0.5), -60 * 16, 120 * 16);
        break;
    }
    case Icon::LengthProblem: {
        QPainterPath tri;
        tri.moveTo(size / 2.0, 1);
        tri.lineTo(size - 1, size - 1);
        tri.lineTo(1, size - 1);
        tri.closeSubpath();
        p.setBrush(QColor(0xF2, 0xB7, 0x00));
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, size / 9.0));
        p.drawLine(QPointF(size / 2.0, size * 0.35), QPointF(size / 2.0, size * 0.68));
        p.drawPoint(QPointF(size / 2.0, size * 0.82));
        break;
    }
    }
    return pm;
}

QString trimmed(const QString& s)
{
    return s.trimmed();
}

// The font, made smaller in quarter points down to Smallest while Text runs
// wider than Width in it: the stand-in faces run wider than the designed ones.
QFont fittingFont(QFont font, const QString& text, int width, double smallest)
{
    while (QFontMetrics(font).horizontalAdvance(text) > width && font.pointSizeF() - 0.25 >= smallest)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

// Where the room of a value label on its panel ends: a little before the
// first caption, icon or frame to its right on its row, else before the
// panel's edge.
int roomEnd(const QLabel* value)
{
    const QWidget* panel = value->parentWidget();
    const QRect row = value->geometry();
    int end = panel->width() - px(180);
    for (const QObject* o : panel->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w == value || w->x() <= row.x() || w->y() > row.bottom() ||
            w->geometry().bottom() < row.y())
            continue;
        end = std::min(end, w->x() - px(60));
    }
    return end;
}

} // namespace

frmItemDetails::frmItemDetails(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Item Details"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed dialog: the frame has no minimise or maximise button.
    winId();
    kzos::setFrameWithoutMinMax(*windowHandle());
    setFont(tahoma(8.25));

    auto addLabel = [this](QWidget* parent, const QString& name, const QString& caption, int cx, int x, int y,
                           int w) {
        if (!caption.isEmpty()) {
            auto* c = new QLabel(caption, parent);
            c->setFont(tahoma(9));
            c->move(px(cx), px(y));
            c->adjustSize();
        }
        auto* v = new QLabel(parent);
        // Slightly smaller than designed: the stand-in face runs wider.
        v->setFont(tahoma(9, true));
        v->setTextFormat(Qt::PlainText);
        v->setGeometry(px(x), px(y), px(w), px(270));
        v->setProperty("designedWidth", px(w));
        v->setObjectName(name);
        named_.insert(name, v);
        return v;
    };
    auto addIcon = [this](QWidget* parent, const QString& name, Icon kind, int x, int y, int size,
                          const QString& tip) {
        auto* i = new QLabel(parent);
        i->setPixmap(drawIcon(kind, px(size)));
        i->setGeometry(px(x), px(y), px(size), px(size));
        i->setToolTip(tip);
        i->setObjectName(name);
        i->installEventFilter(this);
        named_.insert(name, i);
        return i;
    };
    const QString more = QStringLiteral("Would you like to know more?");

    auto* cart = new InfoPanel(this, QStringLiteral("Cart Information:"), tahoma(12, true));
    cart->setGeometry(px(120), px(120), px(6855), px(3495));
    cart->rules << 2160 << 2940;
    picHDInformation_ = cart;
    addLabel(cart, QStringLiteral("lblHDTitle"), QStringLiteral("Title"), 180, 1500, 600, 3975);
    addLabel(cart, QStringLiteral("lblHDArtist"), QStringLiteral("Artists:"), 180, 1500, 900, 3975);
    addLabel(cart, QStringLiteral("lblHDDescription"), QStringLiteral("Description:"), 180, 1500, 1200, 3975);
    addLabel(cart, QStringLiteral("lblHDContentType"), QStringLiteral("Content Type:"), 180, 1500, 1500,
             3975);
    addLabel(cart, QStringLiteral("lblAudioFormat"), QStringLiteral("Audio Format:"), 180, 1500, 1800, 3975);
    addLabel(cart, QStringLiteral("lblHDIntroStart"), QStringLiteral("Intro Start:"), 180, 1380, 2280, 915)
        ->setText(QStringLiteral("00:00:00"));
    addLabel(cart, QStringLiteral("lblHDIntroEnd"), QStringLiteral("Intro End:"), 180, 1380, 2580, 915);
    addLabel(cart, QStringLiteral("lblHDHookStart"), QStringLiteral("Hook Start:"), 2400, 3480, 2280, 915);
    addLabel(cart, QStringLiteral("lblHDHookEnd"), QStringLiteral("Hook End:"), 2400, 3480, 2580, 915);
    addLabel(cart, QStringLiteral("lblHDExtro"), QStringLiteral("Extro:"), 4440, 5520, 2580, 915);
    addLabel(cart, QStringLiteral("lblHDReference"), QStringLiteral("Cart Number:"), 180, 1500, 3060, 735);
    addLabel(cart, QStringLiteral("lblHDEnding"), QStringLiteral("Ending:"), 2400, 3480, 3060, 795);
    addLabel(cart, QStringLiteral("lblHDLength"), QStringLiteral("Length:"), 4440, 5520, 3060, 915);
    pnlPictures_ = new uPanel(cart);
    pnlPictures_->setGeometry(px(5580), px(540), px(915), px(975));
    imgHDPicture_ = new QLabel(pnlPictures_);
    imgHDPicture_->setGeometry(px(30), px(30), px(855), px(915));
    imgHDPicture_->setScaledContents(true);
    addIcon(
        cart, QStringLiteral("imgHDLengthProblem"), Icon::LengthProblem, 5190, 3060, 240,
        QStringLiteral("The Audio file has been edited outside of Talven so this length is not accurate"));
    addIcon(cart, QStringLiteral("imgHear"), Icon::Hear, 6480, 3060, 240,
            QStringLiteral("Click here to cue this audio in a player"))
        ->hide();
    addIcon(cart, QStringLiteral("imgHDTitleInternet"), Icon::Web, 1200, 600, 240, more)->hide();
    addIcon(cart, QStringLiteral("imgHDArtistsInternet"), Icon::Web, 1200, 900, 240, more)->hide();

    auto* library = new InfoPanel(this, QStringLiteral("Library Information:"), tahoma(12, true));
    library->setGeometry(px(120), px(3720), px(6855), px(3375));
    library->rules << 2160;
    picDBInfo_ = library;
    addLabel(library, QStringLiteral("lblDBTitle"), QStringLiteral("Title:"), 180, 1500, 600, 5115);
    addLabel(library, QStringLiteral("lblDBArtist1"), QStringLiteral("Artists:"), 180, 1500, 900, 5115);
    addLabel(library, QStringLiteral("lblDBArtist2"), QString(), 180, 1500, 1200, 5115);
    addLabel(library, QStringLiteral("lblDBArtist3"), QString(), 180, 1500, 1500, 5115);
    addLabel(library, QStringLiteral("lblDBAlbum"), QStringLiteral("Album:"), 180, 1500, 1800, 5115);
    addLabel(library, QStringLiteral("lblDBCategory"), QStringLiteral("Category:"), 180, 1500, 2280, 3615);
    addLabel(library, QStringLiteral("lblDBYear"), QStringLiteral("Year:"), 5280, 5880, 2280, 735);
    addLabel(library, QStringLiteral("lblDBType"), QStringLiteral("Type:"), 180, 1500, 2580, 3615);
    addLabel(library, QStringLiteral("lblDBGender"), QStringLiteral("Gender:"), 180, 1500, 2880, 3615);
    addIcon(library, QStringLiteral("imgDBTitleInternet"), Icon::Web, 1200, 600, 240, more)->hide();
    for (int i = 1; i <= 3; ++i)
        addIcon(library, QStringLiteral("imgDBArtistsInternet%1").arg(i), Icon::Web, 1200, 600 + 300 * i, 240,
                more)
            ->hide();
    imgType_ = new QLabel(library);
    imgType_->setGeometry(px(6240), px(60), px(480), px(480));
    imgType_->setObjectName(QStringLiteral("imgType"));

    QFont arialTitle(QStringLiteral("Arial"));
    arialTitle.setPointSizeF(12);
    arialTitle.setBold(true);
    auto* notes = new InfoPanel(this, QStringLiteral("Notes:"), arialTitle);
    notes->setGeometry(px(120), px(7200), px(6855), px(2235));
    picNotes_ = notes;
    QFont notesFont(QStringLiteral("Arial"));
    notesFont.setPointSizeF(9.75);
    notesFont.setBold(true);
    const char* buttonNames[] = {"optNotes", "optDABNotes", "optInternetNotes"};
    const char* tips[] = {"Studio notes", "DAB notes", "Internet notes"};
    for (int i = 0; i < 3; ++i) {
        notes_[i] = new QPlainTextEdit(notes);
        notes_[i]->setGeometry(px(180), px(600), px(6075), px(1485));
        notes_[i]->setFont(notesFont);
        notes_[i]->setFrameShape(QFrame::NoFrame);
        notes_[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        notes_[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        notes_[i]->hide();
        notesButtons_[i] = new uHoverButton(notes);
        notesButtons_[i]->setStyle(hcOption);
        notesButtons_[i]->setCaption(QString::fromLatin1(tips[i]).left(1));
        notesButtons_[i]->setToolTip(QString::fromLatin1(tips[i]));
        notesButtons_[i]->setGeometry(px(6300), px(600 + 510 * i), px(495), px(495));
        notesButtons_[i]->setObjectName(QString::fromLatin1(buttonNames[i]));
        named_.insert(QString::fromLatin1(buttonNames[i]), notesButtons_[i]);
        connect(notesButtons_[i], &uHoverButton::Click, this, [this, i] { showNotes(i); });
    }

    auto* history = new InfoPanel(this, QStringLiteral("Scheduling History:"), tahoma(12, true));
    history->setGeometry(px(7080), px(120), px(6795), px(9315));
    history->rules << 5760;
    picHistory_ = history;
    grdHistory = new FlexGrid(history);
    grdHistory->setGeometry(px(180), px(660), px(6435), px(4455));
    grdHistory->setMergeCells(2);
    grdHistory->setRows(2);
    grdHistory->setCols(25);
    auto* hint = new QLabel(
        QStringLiteral("A number shows count for this Song, a '+' means a different song by this Artist."),
        history);
    hint->setAlignment(Qt::AlignRight);
    hint->setGeometry(px(180), px(5160), px(6435), px(240));
    hint->setFont(fittingFont(tahoma(8.25, false, true), hint->text(), hint->width(), 6.5));
    auto* warnTitle = new QLabel(QStringLiteral("Scheduling Warnings:"), history);
    warnTitle->setFont(tahoma(12, true));
    warnTitle->move(px(180), px(5400));
    warnTitle->adjustSize();
    grdNewItemWarnings = new FlexGrid(history);
    grdNewItemWarnings->setGeometry(px(180), px(5940), px(6435), px(2835));
    lblRulesProblem = new QLabel(history);
    lblRulesProblem->setObjectName(QStringLiteral("lblRulesProblem"));
    lblRulesProblem->setFont(tahoma(8.25, true));
    lblRulesProblem->setStyleSheet(QStringLiteral("color: #a00000"));
    lblRulesProblem->setWordWrap(true);
    lblRulesProblem->setGeometry(px(180), px(8820), px(6435), px(450));
    lblRulesProblem->hide();

    tmrClock_ = new QTimer(this);
    tmrClock_->setInterval(50);
    connect(tmrClock_, &QTimer::timeout, this, &frmItemDetails::tmrClock_Timer);
    tmrClock_->start();

    // Load: the history panel only for a station log that offers its database.
    historyEnabled_ = gPlaySysLog && gPlaySysLog->ADOConnection();
    if (historyEnabled_)
        Report_FN::SetupWarningsGrid(grdNewItemWarnings);
    picHistory_->setVisible(historyEnabled_);
    setFixedSize(px(historyEnabled_ ? 14085 : 7185), px(9540 + 120));
    layOutHistoryHeader();
}

frmItemDetails::~frmItemDetails() = default;

void frmItemDetails::layOutHistoryHeader()
{
    FlexGrid& g = *grdHistory;
    g.setRedraw(false);
    g.setTextMatrix(0, 0, QStringLiteral("Date:"));
    g.horizontalHeader()->setMinimumHeight(px(480));
    const int hourWidth = int(kzos::roundHalfEven((g.WidthTwips() - 30 - 240 - 1400) / 24.0));
    for (int h = 0; h < 24; ++h) {
        const QString digits = QString::number(h);
        g.setTextMatrix(0, h + 1, digits.left(1) + QStringLiteral("\r\n") + digits.mid(1));
        g.setColAlignment(h + 1, 4);
        g.setColWidth(h + 1, hourWidth);
    }
    g.setColWidth(0, g.WidthTwips() - 30 - 240 - 24 * g.ColWidth(1));
    g.setRedraw(true);
}

QLabel* frmItemDetails::value(const QString& name) const
{
    return qobject_cast<QLabel*>(named_.value(name));
}

QString frmItemDetails::labelText(const QString& name) const
{
    const QLabel* l = value(name);
    if (!l)
        return QString();
    const QVariant full = l->property("fullText");
    return full.isValid() ? full.toString() : l->text();
}

bool frmItemDetails::isShown(const QString& name) const
{
    const QWidget* w = named_.value(name);
    if (name == QLatin1String("pnlPictures"))
        w = pnlPictures_;
    return w && !w->isHidden();
}

QPlainTextEdit* frmItemDetails::visibleNotes() const
{
    for (QPlainTextEdit* n : notes_)
        if (!n->isHidden())
            return n;
    return nullptr;
}

int frmItemDetails::notesButtonTop(const QString& name) const
{
    const QWidget* w = named_.value(name);
    return w ? kzos::pixelsToTwips(w->y()) : -1;
}

void frmItemDetails::setValue(const QString& name, const QString& text)
{
    if (QLabel* l = value(name)) {
        // A value wider than its place takes the room up to what stands next
        // on its row, then a smaller face; one that fits even so is cut, its
        // whole text in the tooltip.
        l->setProperty("fullText", text);
        const int room = roomEnd(l) - l->x();
        const QFont font = fittingFont(tahoma(9, true), text, room, 7);
        l->setFont(font);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
        l->setText(shown);
        l->setToolTip(shown == text ? QString() : text);
        l->resize(std::min(room, std::max(l->property("designedWidth").toInt(), l->sizeHint().width())),
                  l->height());
    }
    updateLinkIcons();
}

void frmItemDetails::updateLinkIcons()
{
    // The program sets no playout host, so an icon shows whenever its label has text.
    const std::pair<const char*, const char*> pairs[] = {
        {"lblHDTitle", "imgHDTitleInternet"},      {"lblHDArtist", "imgHDArtistsInternet"},
        {"lblDBTitle", "imgDBTitleInternet"},      {"lblDBArtist1", "imgDBArtistsInternet1"},
        {"lblDBArtist2", "imgDBArtistsInternet2"}, {"lblDBArtist3", "imgDBArtistsInternet3"}};
    for (const auto& [label, icon] : pairs) {
        if (QWidget* i = named_.value(QString::fromLatin1(icon)))
            i->setVisible(!trimmed(labelText(QString::fromLatin1(label))).isEmpty());
    }
    if (QWidget* hear = named_.value(QStringLiteral("imgHear")))
        hear->setVisible(!trimmed(labelText(QStringLiteral("lblHDReference"))).isEmpty());
}

void frmItemDetails::DisplayInformation(const QString& Reference, int32_t ItemType, double ItemDate)
{
    imgType_->setToolTip(QStringLiteral("cart"));
    pictureFiles_ = QStringList{QString()};
    grdHistory->setRows(1);
    if (ItemDate <= 0)
        ItemDate = kzos::oleNow();
    std::shared_ptr<cHDItem> cart;
    std::optional<cLibraryItem> entry;
    const double number = kzos::Val(Reference);
    auto* library = gPlaySysLog ? qobject_cast<cMusicLibrary*>(gPlaySysLog->Library()) : nullptr;
    auto firstOf = [&entry](const std::shared_ptr<cLibraryItemList>& list) {
        if (list && list->FirstItem())
            entry = *list->FirstItem();
    };
    switch (ItemType) {
    case itCart:
    case itNewsStory:
    case itNewsAudio:
        if (number <= 0)
            return;
        if (gPlaySysAudio)
            cart = gPlaySysAudio->GetHDItem(Reference, 0xFFFF, false);
        if (cart && library)
            firstOf(library->GetItems(itCart, Reference, 13));
        break;
    case itLink:
    case itSong:
        if (!gPlaySysLog || !gPlaySysLog->ADOConnection() || number <= 0)
            return;
        // A song or a link is found in the library, and its cart through it.
        if (library)
            firstOf(library->GetItems(
                ItemType, QStringLiteral("[ItemNumber]=") + QString::number(qint64(number)), 0xFFFF));
        if (entry && gPlaySysAudio)
            cart = gPlaySysAudio->GetHDItem(entry->HDReference, 0xFFFF, false);
        break;
    default:
        break;
    }
    const cLibraryItem* libraryItem = entry ? &*entry : nullptr;
    if (cart) {
        fillCart(*cart);
        if (historyEnabled_)
            FillSchedulingHistory(trimmed(cart->HDReference), libraryItem, ItemDate);
    } else {
        if (historyEnabled_)
            FillSchedulingHistory(QString(), libraryItem, 0);
        pnlPictures_->hide();
        currentPictureFile_.clear();
    }
    if (libraryItem)
        ShowLibraryItem(*libraryItem);
    placeNotesButtons();
}

void frmItemDetails::fillCart(const cHDItem& cart)
{
    setValue(QStringLiteral("lblHDTitle"), trimmed(cart.Title));
    setValue(QStringLiteral("lblHDArtist"), trimmed(cart.Artist(1)));
    setValue(QStringLiteral("lblHDDescription"), trimmed(cart.Description(1)));
    // No audio-wall settings name content types in this client.
    setValue(QStringLiteral("lblHDContentType"), QString());
    if (cart.HasAudio() && cart.AudioFormat)
        setValue(QStringLiteral("lblAudioFormat"), trimmed(cart.AudioFormat->Description(0)));
    auto time = [](double s) { return cDateTimeFunctions::FormatSeconds(s, 2); };
    setValue(QStringLiteral("lblHDIntroStart"), time(cart.IntroStart(1)));
    setValue(QStringLiteral("lblHDIntroEnd"), time(cart.IntroEnd(1)));
    setValue(QStringLiteral("lblHDHookStart"), time(cart.HookStart(1)));
    setValue(QStringLiteral("lblHDHookEnd"), time(cart.HookEnd(1)));
    setValue(QStringLiteral("lblHDExtro"), time(cart.ExtroStart(1)));
    setValue(QStringLiteral("lblHDLength"), time(cart.Length(1)));
    const double fileLength = MultimediaJorAdditions::GetAudioFileLength(cart.AudioFileName);
    auto hundredths = [](double v) { return std::llround(v * 100.0); };
    named_.value(QStringLiteral("imgHDLengthProblem"))
        ->setVisible(hundredths(fileLength) != hundredths(cart.AudioLength(1)));
    setValue(QStringLiteral("lblHDReference"), trimmed(cart.HDReference));
    setValue(QStringLiteral("lblHDEnding"), cart.EndingText(2));
    notes_[0]->setPlainText(cart.Notes);
    notes_[1]->setPlainText(cart.DABNotes);
    notes_[2]->setPlainText(cart.WebNotes);

    if (kzos::Val(cart.HDReference) > 0 && gPlaySysAudio) {
        for (int n = 1; n < 100; ++n) {
            const QString name = gPlaySysAudio->GetHDPictureFileName(cart.HDReference, n, false);
            if (name.isEmpty() || !QFileInfo(name).isFile())
                break;
            pictureFiles_ << name;
        }
    }
    if (pictureFiles_.size() > 1) {
        pnlPictures_->show();
        ShowPicture(1);
    } else {
        pnlPictures_->hide();
        currentPictureFile_.clear();
    }
}

void frmItemDetails::ShowLibraryItem(const cLibraryItem& Item)
{
    setValue(QStringLiteral("lblDBTitle"), Item.Title);
    setValue(QStringLiteral("lblDBAlbum"), Item.Album);
    if (!Item.Artists.isEmpty()) {
        const QChar sep = Item.Artists.contains(u',') ? u',' : Item.Artists.contains(u'/') ? u'/' : u'|';
        const QStringList parts = Item.Artists.split(sep);
        for (int i = 0; i <= std::min<int>(2, int(parts.size()) - 1); ++i)
            setValue(QStringLiteral("lblDBArtist%1").arg(i + 1), parts[i].trimmed());
    }
    setValue(QStringLiteral("lblDBYear"), Item.Year > 0 ? QString::number(Item.Year) : QString());
    imgType_->setToolTip(Item.ItemType == itLink          ? QStringLiteral("link")
                         : Item.ItemType == itAdvertBreak ? QStringLiteral("advert")
                         : Item.ItemType == itSong        ? QStringLiteral("song")
                                                          : QStringLiteral("cart"));
    if (!Item.Notes.isEmpty())
        notes_[0]->setPlainText(Item.Notes);
    if (!Item.WebNotes.isEmpty())
        notes_[2]->setPlainText(Item.WebNotes);
    placeNotesButtons();
}

void frmItemDetails::placeNotesButtons()
{
    int top = 600;
    bool pressed = false;
    // Studio, DAB, then internet notes: the first kind with text is on view.
    for (int i = 0; i < 3; ++i) {
        if (trimmed(notes_[i]->toPlainText()).isEmpty()) {
            notesButtons_[i]->hide();
            continue;
        }
        notesButtons_[i]->setValue(true);
        if (!pressed) {
            showNotes(i);
            pressed = true;
        }
        notesButtons_[i]->move(px(6300), px(top));
        top += kzos::pixelsToTwips(notesButtons_[i]->height()) + 60;
        notesButtons_[i]->show();
    }
    if (!pressed) {
        for (QPlainTextEdit* n : notes_)
            n->hide();
    }
}

void frmItemDetails::showNotes(int index)
{
    for (int i = 0; i < 3; ++i) {
        notes_[i]->setVisible(i == index);
        notesButtons_[i]->setValue(i == index);
    }
    notes_[index]->raise();
}

void frmItemDetails::FillSchedulingHistory(const QString& HDReference, const cLibraryItem* LibraryItem,
                                           double ItemDate)
{
    if (!gPlaySysLog)
        return;
    const auto connection = gPlaySysLog->ADOConnection();
    if (!connection)
        return;
    grdHistory->setRows(1);
    if (HDReference.isEmpty() && !LibraryItem) {
        ClearWarningsRow(QString());
        return;
    }
    const Report_FN::StationDatabase db = Report_FN::CurrentStationDatabase();
    const QString ruleSet =
        gPlaySysLog->DatabaseSetting(QStringLiteral("Schedule.DefaultGlobalRules"), QString()).toString();
    double reference = ItemDate;
    QString rulesProblem;
    if (!LibraryItem) {
        const auto number = int32_t(kzos::roundHalfEven(kzos::Val(HDReference)));
        const auto stats =
            Report_FN::GetItemHistory(connection, grdHistory, nullptr, nullptr, Report_FN::hmCart, number,
                                      false, reference, 0, false, false, 0, 0);
        Report_FN::ShowSeparationWarnings(db, grdNewItemWarnings, stats, 2, number, 0, reference, 0, ruleSet,
                                          &rulesProblem);
    } else {
        const int32_t mode =
            LibraryItem->ItemType == itSong ? Report_FN::hmSongAndArtists : Report_FN::hmLink;
        const auto stats =
            Report_FN::GetItemHistory(connection, grdHistory, nullptr, nullptr, mode, LibraryItem->ItemNumber,
                                      true, reference, 0, false, false, 0, 0);
        Report_FN::ShowSeparationWarnings(db, grdNewItemWarnings, stats, LibraryItem->ItemType,
                                          LibraryItem->ItemNumber, LibraryItem->Category, reference, 0,
                                          ruleSet, &rulesProblem);
    }
    lblRulesProblem->setText(
        rulesProblem.isEmpty() ? QString()
                               : QStringLiteral("The scheduling rules could not be read (%1), so no warning "
                                                "is given for a rule.")
                                     .arg(rulesProblem));
    lblRulesProblem->setVisible(!rulesProblem.isEmpty());
}

void frmItemDetails::ClearWarningsRow(const QString& Text)
{
    FlexGrid& g = *grdNewItemWarnings;
    g.setRedraw(false);
    for (int c = 0; c < g.Cols(); ++c) {
        g.setTextMatrix(2, c, c == 0 ? Text : QString());
        g.setRow(2);
        g.setCol(c);
        g.setCellBackColor(0x80000005u);
    }
    g.setRedraw(true);
}

void frmItemDetails::ShowPicture(int Index)
{
    if (Index >= pictureFiles_.size())
        Index = 1;
    if (pictureFiles_.value(Index) != currentPictureFile_) {
        QPixmap pm;
        if (!pm.load(pictureFiles_.value(Index)))
            Index = 0;
        else
            imgHDPicture_->setPixmap(pm);
        currentPictureFile_ = pictureFiles_.value(Index);
    }
    pictureIndex_ = Index;
    pictureShownAt_ = kzos::splitDate(kzos::oleNow());
}

void frmItemDetails::tmrClock_Timer()
{
    if (pictureFiles_.size() - 1 > 1 &&
        (kzos::oleNow() - kzos::joinSplitDate(pictureShownAt_)) * kzos::kSecondsPerDay > 2.0)
        ShowPicture(pictureIndex_ + 1);
}

void frmItemDetails::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmItemDetails::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString name = watched->objectName();
        if (name == QLatin1String("imgHDArtistsInternet") && onArtistLink)
            onArtistLink(labelText(QStringLiteral("lblHDArtist")));
        else if (name.startsWith(QLatin1String("imgDBArtistsInternet")) && onArtistLink)
            onArtistLink(labelText(QStringLiteral("lblDBArtist") + name.right(1)));
        else if (name == QLatin1String("imgHDTitleInternet") && onTrackLink)
            onTrackLink(labelText(QStringLiteral("lblHDTitle")));
        else if (name == QLatin1String("imgDBTitleInternet") && onTrackLink)
            onTrackLink(labelText(QStringLiteral("lblDBTitle")));
        else if (name == QLatin1String("imgHear") && gPlaySysAudio && onCue)
            onCue(labelText(QStringLiteral("lblHDReference")).trimmed());
    }
    return QDialog::eventFilter(watched, event);
}
