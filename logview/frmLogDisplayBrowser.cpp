// The cart browser panel of the log window: its four buttons and search label,
// the browser's events, and the keypad that jumps the browser to a cart.
#include "logview/frmLogDisplay.h"

#include "controls/render/uPanel.h"
#include "dialogs/frmJumpToCart.h"
#include "dialogs/frmSearchForItems.h"
#include "general/FormFrame.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IAudioCallback.h"
#include "platform/sorrel/browser/uAudioBrowser.h"

#include <QApplication>
#include <QLabel>

namespace {

// Converts a rectangle given in twips to pixels, each of the four values on its own. At 15 twips
// to a pixel, 600 becomes 40.
QRect px(int x, int y, int w, int h)
{
    return QRect(kzos::twipsToPixels(x), kzos::twipsToPixels(y), kzos::twipsToPixels(w),
                 kzos::twipsToPixels(h));
}

// The keypad's answer comes back through this: event 0 shows that cart.
class cJumpCallback : public IAudioCallback {
public:
    // Holds the window by reference only, while the window keeps this object in mJumpCallback, so
    // it must not be called once the window is gone.
    explicit cJumpCallback(frmLogDisplay& w) : mWindow(w) {}
    void Callback(int32_t EventReference, const QString& HDReference1, const QString&, const QString&,
                  bool) override
    {
        // The browser is looked up when the answer arrives, not when the keypad opens, so one
        // replaced or removed meanwhile is handled. Other events are ignored.
        if (EventReference == 0)
            if (uAudioBrowser* b = mWindow.ctlBrowser())
                b->setHDReference(HDReference1);
    }

private:
    frmLogDisplay& mWindow;
};

} // namespace

// Null both when no browser is set and when its widget is of another class, so callers test the
// result before using it.
uAudioBrowser* frmLogDisplay::ctlBrowser() const
{
    return mBrowser ? qobject_cast<uAudioBrowser*>(mBrowser->BrowserWidget()) : nullptr;
}

// Made on first use and then reused. The window keeps ownership; callers get a plain pointer they
// must not delete.
IAudioCallback* frmLogDisplay::BrowserCallback()
{
    if (!mJumpCallback)
        mJumpCallback = std::make_shared<cJumpCallback>(*this);
    return mJumpCallback.get();
}

// Needs pnlBrowserOuter to exist, as it is the parent here and gives the layout its width. The
// browser itself may come later, since each click looks it up afresh.
void frmLogDisplay::buildBrowserButtons()
{
    picBrowserTopButtons = new QWidget(pnlBrowserOuter);
    picBrowserTopButtons->setObjectName(QStringLiteral("picBrowserTopButtons"));
    auto button = [this](const char* name, const QString& caption, const QString& tip) {
        auto* b = new uPanel(picBrowserTopButtons);
        b->setObjectName(QString::fromLatin1(name));
        b->setGraphicsRenderer(clsRenderer);
        b->setStyle(p3sButton);
        b->setCaption(caption);
        QFont small(QStringLiteral("Arial"));
        small.setPointSize(8);
        b->setFont(small);
        b->setToolTip(tip);
        return b;
    };
    cmdBrowserJump = button("cmdBrowserJump", QStringLiteral("Jump"), QStringLiteral("Jump to Cart"));
    cmdBrowserFind = button("cmdBrowserFind", QStringLiteral("Find"), QStringLiteral("Find Cart"));
    cmdBrowserUp = button("cmdBrowserUp", QStringLiteral("Up"), QStringLiteral("Page Up"));
    cmdBrowserDown = button("cmdBrowserDown", QStringLiteral("Down"), QStringLiteral("Page Down"));
    lblBrowserSearch = new QLabel(QStringLiteral("<All Audio>"), picBrowserTopButtons);
    lblBrowserSearch->setObjectName(QStringLiteral("lblBrowserSearch"));
    lblBrowserSearch->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    lblBrowserSearch->setFont(f);
    connect(cmdBrowserJump, &uPanel::Click, this, &frmLogDisplay::cmdBrowserJump_Click);
    connect(cmdBrowserFind, &uPanel::Click, this, &frmLogDisplay::cmdBrowserFind_Click);
    connect(cmdBrowserUp, &uPanel::Click, this, [this] {
        if (uAudioBrowser* b = ctlBrowser())
            b->PageUp();
    });
    connect(cmdBrowserDown, &uPanel::Click, this, [this] {
        if (uAudioBrowser* b = ctlBrowser())
            b->PageDown();
    });
    layoutBrowserButtons();
}

void frmLogDisplay::layoutBrowserButtons()
{
    // A layout pass may come before the buttons are built; the pointer is null until then.
    if (!picBrowserTopButtons)
        return;
    // With 15 twips to a pixel and an outer panel 300 wide, w is 290: Jump starts at 0, Find at
    // 42, Up at 208 and Down at 250. The label gets what is left between Find and Up, from 85 and
    // 119 wide.
    const int w = std::max(0, pnlBrowserOuter->width() - kzos::twipsToPixels(150));
    picBrowserTopButtons->setGeometry(kzos::twipsToPixels(60), kzos::twipsToPixels(60), w,
                                      kzos::twipsToPixels(600));
    const QRect jump = px(0, 0, 600, 600);
    cmdBrowserJump->setGeometry(jump);
    cmdBrowserFind->setGeometry(jump.translated(jump.width() + 2, 0));
    cmdBrowserDown->setGeometry(jump.translated(w - jump.width(), 0));
    cmdBrowserUp->setGeometry(jump.translated(w - 2 * jump.width() - 2, 0));
    const int left = cmdBrowserFind->geometry().right() + 4;
    lblBrowserSearch->setGeometry(left, 0, std::max(0, cmdBrowserUp->x() - 4 - left), jump.height());
}

// Run this once for each browser: a second run on the same one would connect the signals again,
// and every event would be handled twice.
void frmLogDisplay::wireCartBrowser()
{
    uAudioBrowser* b = ctlBrowser();
    if (!b)
        return;
    connect(b, &uAudioBrowser::SearchStarted, this, &frmLogDisplay::ctlBrowser_SearchStarted);
    connect(b, &uAudioBrowser::SearchFinished, this, &frmLogDisplay::ctlBrowser_SearchFinished);
    connect(b, &uAudioBrowser::ItemChosen, this, &frmLogDisplay::ctlBrowser_LoadPlayerRequested);
    connect(b, &uAudioBrowser::LoadPlayerRequested, this, &frmLogDisplay::ctlBrowser_LoadPlayerRequested);
    // Selected carts go to a cart pad, and previews to an editor: neither is in this client.
}

void frmLogDisplay::ctlBrowser_SearchStarted()
{
    // Only the caption changes here; the click handler asks the browser itself whether a search is
    // running.
    cmdBrowserFind->setCaption(QStringLiteral("Stop"));
    const uAudioBrowser* b = ctlBrowser();
    const QString text = b ? b->SearchText() : QString();
    lblBrowserSearch->setText(text.isEmpty() ? QStringLiteral("<All Audio>") : text);
}

void frmLogDisplay::ctlBrowser_SearchFinished()
{
    // The label keeps the search text, so it still tells what the list was searched for.
    cmdBrowserFind->setCaption(QStringLiteral("Find"));
}

void frmLogDisplay::ctlBrowser_LoadPlayerRequested(const QString& HDReference)
{
    // Without a player hook the request is dropped silently.
    if (LoadCartIntoPlayers)
        LoadCartIntoPlayers(HDReference);
}

void frmLogDisplay::cmdBrowserFind_Click()
{
    uAudioBrowser* b = ctlBrowser();
    if (!b)
        return;
    // The same button stops a running search, and that click opens no prompt.
    if (b->SearchRunning()) {
        b->StopSearch();
        return;
    }
    // Taken before the prompt opens, because the window may be destroyed while the prompt waits
    // for the user.
    const kzos::WaitGuard alive(this);
    QString text;
    bool ok = false;
    if (AskSearchString) {
        ok = AskSearchString(b->SearchText(), false, text);
    } else {
        frmSearchForItems dialog(this);
        ok = dialog.GetSearchString(b->SearchText(), false, text);
    }
    // The guard is tested first, as ctlBrowser() reads a member of the window. The comparison then
    // drops the answer if the browser was replaced during the prompt.
    if (ok && alive && ctlBrowser() == b)
        b->setSearchText(text);
}

frmJumpToCart* frmLogDisplay::JumpToCart()
{
    // The QPointer turns null if the pad is deleted, for instance along with its parent window,
    // and a new one is then made.
    if (!mJumpToCart) {
        mJumpToCart = new frmJumpToCart(clsRenderer, window());
        // Closing the pad only hides it, so the next jump reuses it.
        mJumpToCart->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return mJumpToCart;
}

void frmLogDisplay::cmdBrowserJump_Click()
{
    uAudioBrowser* b = ctlBrowser();
    if (!b)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clears any search text first, so the jump does not start from a narrowed list.
    b->setSearchText(QString());
    frmJumpToCart* pad = JumpToCart();
    // Set before the pad is shown, so that its first answer already has a receiver.
    pad->JumpRequestForm = BrowserCallback();
    // Centred over the log window, keeping its size.
    FormFrame::CentreOver(*pad, QRect(mapToGlobal(QPoint(0, 0)), size()));
    pad->Tag.clear();
    // Not modal, so show() returns at once and the chosen cart arrives later through the callback.
    pad->setModal(false);
    pad->show();
    pad->raise();
    // Override cursors stack, so this must match the set above; a return added between the two
    // would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}
