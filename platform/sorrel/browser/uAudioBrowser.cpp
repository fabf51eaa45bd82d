#include "platform/sorrel/browser/uAudioBrowser.h"

#include "general/DragTexts.h"
#include "general/DragTextsUi.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

enum Column { colNumber, colTitle, colArtist, colLength, colType };
// Carts fetched per step of a search, so the window keeps answering between them.
constexpr int kCartsPerStep = 8;

QString lengthText(float Seconds)
{
    if (!(Seconds >= 0))
        return {};
    const int whole = static_cast<int>(std::floor(Seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString typeText(const cHDItem& Cart)
{
    if (Cart.ItemLength < 0)
        return QStringLiteral("Empty");
    if (Cart.AudioLength(1) == 0 && !Cart.PartText(1).isEmpty())
        return QStringLiteral("List");
    return Cart.HasAudio() ? QStringLiteral("Audio") : QStringLiteral("No audio");
}

} // namespace

// The list: drags start from it with the cart texts, double-click chooses.
class cBrowserList : public QTreeWidget {
public:
    explicit cBrowserList(uAudioBrowser* owner) : QTreeWidget(owner), mOwner(owner) {}

protected:
    void startDrag(Qt::DropActions) override { mOwner->DragSelected(); }

private:
    uAudioBrowser* mOwner;
};

uAudioBrowser::uAudioBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mList = new cBrowserList(this);
    mList->setObjectName(QStringLiteral("lvwCarts"));
    mList->setRootIsDecorated(false);
    mList->setUniformRowHeights(true);
    mList->setAllColumnsShowFocus(true);
    mList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mList->setDragEnabled(true);
    mList->setDragDropMode(QAbstractItemView::DragOnly);
    mList->setHeaderLabels({QStringLiteral("Cart"), QStringLiteral("Title"), QStringLiteral("Artist"),
                            QStringLiteral("Length"), QStringLiteral("Type")});
    mList->header()->setStretchLastSection(false);
    // Number, title and artist fit a narrow panel; length and type follow.
    mList->setColumnWidth(colNumber, 40);
    mList->setColumnWidth(colTitle, 112);
    mList->setColumnWidth(colArtist, 96);
    mList->setColumnWidth(colLength, 44);
    mList->setColumnWidth(colType, 60);
    layout->addWidget(mList);
    connect(mList, &QTreeWidget::itemSelectionChanged, this, &uAudioBrowser::selectionChanged);
    connect(mList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row, int) { emit ItemChosen(row->text(colNumber)); });
    mnuCart = new QMenu(this);
    mnuCart->setObjectName(QStringLiteral("mnuCart"));
    QAction* load = mnuCart->addAction(QStringLiteral("&Load into a Player"));
    load->setObjectName(QStringLiteral("mnuCartLoadPlayer"));
    connect(load, &QAction::triggered, this, [this] {
        if (const QString cart = HDReference(); !cart.isEmpty())
            emit LoadPlayerRequested(cart);
    });
    mList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mList, &QWidget::customContextMenuRequested, this, &uAudioBrowser::showCartMenu);

    mStep = new QTimer(this);
    mStep->setSingleShot(true);
    mStep->setInterval(0);
    connect(mStep, &QTimer::timeout, this, &uAudioBrowser::searchStep);
}

uAudioBrowser::~uAudioBrowser() = default;

void uAudioBrowser::setPlaySysAudio(std::shared_ptr<IPlaySysAudio> value)
{
    if (value == mPlaySysAudio)
        return;
    mPlaySysAudio = std::move(value);
    if (mInitialised)
        startSearch();
}

void uAudioBrowser::setCurrentUser(std::shared_ptr<cUser> value)
{
    mCurrentUser = std::move(value);
}

void uAudioBrowser::Initialise()
{
    mInitialised = true;
    startSearch();
}

void uAudioBrowser::Shutdown()
{
    StopSearch();
    mInitialised = false;
    mList->clear();
}

void uAudioBrowser::setSearchText(const QString& value)
{
    mSearchText = value;
    if (mInitialised)
        startSearch();
}

bool uAudioBrowser::SearchRunning() const
{
    return !mNextReference.isEmpty();
}

void uAudioBrowser::StopSearch()
{
    if (!SearchRunning())
        return;
    ++mGeneration;
    finishSearch();
}

void uAudioBrowser::finishSearch()
{
    mNextReference.clear();
    mStep->stop();
    emit SearchFinished();
}

void uAudioBrowser::startSearch()
{
    const bool wasRunning = SearchRunning();
    ++mGeneration;
    mStep->stop();
    mNextReference.clear();
    mList->clear();
    if (wasRunning)
        emit SearchFinished();
    if (!mPlaySysAudio)
        return;
    // A hidden browser lists when it is shown: no requests for a list nobody sees.
    if (!isVisible()) {
        mSearchPending = true;
        return;
    }
    mSearchPending = false;
    mNextReference = QStringLiteral("1");
    mFirstStep = true;
    emit SearchStarted();
    mStep->start();
}

bool uAudioBrowser::matches(const cHDItem& Cart) const
{
    if (!ShowEmptyCarts && Cart.ItemLength < 0 && Cart.Title.isEmpty())
        return false;
    const QString wanted = mSearchText.trimmed();
    if (wanted.isEmpty())
        return true;
    if (DragTexts::CanonicalCart(wanted) == Cart.HDReference)
        return true;
    return Cart.Title.contains(wanted, Qt::CaseInsensitive) ||
           Cart.Artist(1).contains(wanted, Qt::CaseInsensitive) ||
           Cart.Description(1).contains(wanted, Qt::CaseInsensitive);
}

void uAudioBrowser::searchStep()
{
    // A step waits on the server; a timer tick arriving meanwhile waits its turn.
    if (mInStep || !SearchRunning())
        return;
    mInStep = true;
    const kzos::WaitGuard alive(this);
    const int generation = mGeneration;
    const std::shared_ptr<IPlaySysAudio> audio = mPlaySysAudio;
    for (int n = 0; n < kCartsPerStep && audio; ++n) {
        const QString from = mNextReference;
        const bool first = mFirstStep;
        const QString ref =
            first ? audio->GetFirstUsedHDReference(from, QString()) : audio->GetNextHDReference(from);
        if (!alive)
            return;
        if (generation != mGeneration)
            break;
        mFirstStep = false;
        const QString cart = DragTexts::CanonicalCart(ref);
        // No further cart, or an answer that does not move on, ends the walk.
        if (cart.isEmpty() || cart.toInt() <= (first ? 0 : from.toInt())) {
            mInStep = false;
            finishSearch();
            return;
        }
        mNextReference = cart;
        const std::shared_ptr<cHDItem> item = audio->GetHDItem(cart, 3, true);
        if (!alive)
            return;
        if (generation != mGeneration)
            break;
        if (item && matches(*item)) {
            QTreeWidgetItem* row = addRow(*item);
            if (mWanted == cart) {
                mList->setCurrentItem(row);
                mList->scrollToItem(row);
                mWanted.clear();
            }
        }
    }
    mInStep = false;
    if (SearchRunning())
        mStep->start();
}

QTreeWidgetItem* uAudioBrowser::addRow(const cHDItem& Cart)
{
    auto* row = new QTreeWidgetItem(mList);
    row->setText(colNumber, Cart.HDReference);
    row->setText(colTitle, Cart.Title);
    row->setText(colArtist, Cart.Artist(1));
    row->setText(colLength, lengthText(Cart.ItemLength >= 0 ? Cart.ItemLength : Cart.AudioLength(1)));
    row->setText(colType, typeText(Cart));
    row->setTextAlignment(colNumber, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(colLength, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QTreeWidgetItem* uAudioBrowser::rowOf(const QString& HDReference) const
{
    for (int i = 0; i < mList->topLevelItemCount(); ++i)
        if (mList->topLevelItem(i)->text(colNumber) == HDReference)
            return mList->topLevelItem(i);
    return nullptr;
}

QString uAudioBrowser::HDReference() const
{
    const QTreeWidgetItem* row = mList->currentItem();
    return row ? row->text(colNumber) : QString();
}

void uAudioBrowser::setHDReference(const QString& value)
{
    const QString cart = DragTexts::CanonicalCart(value);
    if (cart.isEmpty())
        return;
    if (QTreeWidgetItem* row = rowOf(cart)) {
        mList->setCurrentItem(row);
        mList->scrollToItem(row);
        return;
    }
    // Not listed (yet): the running or coming walk selects it when it gets
    // there; else the cart is fetched and shown on its own.
    if (mSearchPending || (SearchRunning() && mNextReference.toInt() < cart.toInt())) {
        mWanted = cart;
        return;
    }
    const std::shared_ptr<IPlaySysAudio> audio = mPlaySysAudio;
    const kzos::WaitGuard alive(this);
    const std::shared_ptr<cHDItem> item = audio ? audio->GetHDItem(cart, 3, true) : nullptr;
    if (!alive || !item)
        return;
    QTreeWidgetItem* row = addRow(*item);
    mList->setCurrentItem(row);
    mList->scrollToItem(row);
}

void uAudioBrowser::setDisplayMode(int value)
{
    if (value == mDisplayMode)
        return;
    mDisplayMode = value;
    emit DisplayModeChanged(value);
}

void uAudioBrowser::PageUp()
{
    mList->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
}

void uAudioBrowser::PageDown()
{
    mList->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void uAudioBrowser::selectionChanged()
{
    auto items = std::make_shared<cHDItems>();
    const QList<QTreeWidgetItem*> rows = mList->selectedItems();
    const std::shared_ptr<IPlaySysAudio> audio = mPlaySysAudio;
    for (QTreeWidgetItem* row : rows) {
        auto cart = std::make_shared<cHDItem>();
        cart->HDReference = row->text(colNumber);
        cart->Title = row->text(colTitle);
        cart->Artist(1) = row->text(colArtist);
        items->Add(std::move(cart));
    }
    emit ItemsSelected(items);
}

void uAudioBrowser::DragSelected()
{
    const QString cart = DragTexts::CanonicalCart(HDReference());
    if (cart.isEmpty())
        return;
    DragTexts::StartDrag(mList, DragTexts::CartText(cart, StationDatabase, 0), Qt::CopyAction,
                         Qt::CopyAction);
}

void uAudioBrowser::showCartMenu(const QPoint& At)
{
    QTreeWidgetItem* row = mList->itemAt(At);
    if (!row)
        return;
    mList->setCurrentItem(row);
    mnuCart->exec(mList->viewport()->mapToGlobal(At));
}

void uAudioBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (mSearchPending && mInitialised)
        startSearch();
}

void uAudioBrowser::keyPressEvent(QKeyEvent* event)
{
    const QString cart = HDReference();
    if (!cart.isEmpty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit ItemChosen(cart);
        return;
    }
    if (!cart.isEmpty() && event->key() == Qt::Key_Space) {
        emit PreviewRequested(cart);
        return;
    }
    QWidget::keyPressEvent(event);
}
