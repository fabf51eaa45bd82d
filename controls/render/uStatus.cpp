// The status line: a stack of messages, the newest shown on the inner panel.
#include "controls/render/uStatus.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "general/LocalisationFN.h"

#include <QResizeEvent>
#include <QShowEvent>

namespace {

const QString kDesignCaption = QStringLiteral("Status");

QString normalised(const QString& s)
{
    return brenlow::trimBlanks(s).toLower();
}

} // namespace

uStatus::uStatus(QWidget* parent) : QWidget(parent)
{
    LocalisationFN::InitLocale(true);
    mRenderer = GraphicFunctions::AcquireDefaultRenderer();
    mRenderer->ListenFactorsChanged(this, [this] { UpdateDisplay(); });
    mPanel = new uPanel(this);
    QFont design(QStringLiteral("Tahoma"));
    design.setPointSizeF(12);
    design.setBold(true);
    mPanel->setFont(design);
    mPanel->setCaption(kDesignCaption);
    mPanel->setValue(1);
    mPanel->setOLEDropMode(odmNone);
    connect(mPanel, &uPanel::Click, this, &uStatus::onPanelClick, Qt::DirectConnection);
    mPanel->setGeometry(rect());
    InitProperties();
}

uStatus::~uStatus()
{
    mStack.clear();
    mRenderer->StopListening(this);
    mRenderer.reset();
    GraphicFunctions::ReleaseDefaultRenderer();
}

void uStatus::InitProperties()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    f.setBold(true);
    mStatusFont = f;
    mPanel->setFont(mStatusFont);
}

void uStatus::ReadProperties(const PropertyBag& bag)
{
    // The font made at creation is a plain new one, the write default too.
    mStatusFont = bag.ReadProperty(QStringLiteral("StatusFont"), QFont()).value<QFont>();
    mPanel->setFont(mStatusFont);
}

void uStatus::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("StatusFont"), mStatusFont, QFont());
}

void uStatus::setStatusFont(const QFont& font)
{
    mStatusFont = font;
    brenlow::notifyChanged(this, "StatusFont");
}

bool uStatus::AddStatusMessage(tyStatusMessage& Message)
{
    if (Message.Message.isEmpty())
        return false;
    if (Message.Interim) {
        for (tyStatusMessage& m : mStack) {
            if (m.Interim && m.Reference == Message.Reference) {
                m = Message;
                UpdateDisplay();
                return true;
            }
        }
    }
    // A full stack lets its oldest message go, so the newest is always shown.
    while (mStack.size() >= kMaxMessages)
        mStack.removeFirst();
    mStack.append(Message);
    UpdateDisplay();
    return true;
}

bool uStatus::RemoveStatusMessages(int32_t Reference, const QString& Message)
{
    if ((Reference == 0 && Message.isEmpty()) || mStack.isEmpty())
        return false;
    const QString wanted = normalised(Message);
    for (qsizetype i = 0; i < mStack.size();) {
        const tyStatusMessage& m = mStack[i];
        const bool match = (Reference == 0 || m.Reference == Reference) &&
                           (Message.isEmpty() || normalised(m.Message) == wanted);
        if (!match) {
            ++i;
            continue;
        }
        mStack.removeAt(i);
        if (!Message.isEmpty())
            break;
    }
    UpdateDisplay();
    return true;
}

bool uStatus::RemoveAllStatusMessages()
{
    mStack.clear();
    UpdateDisplay();
    return true;
}

void uStatus::UpdateDisplay()
{
    if (mStack.isEmpty()) {
        mPanel->setCaption(QString());
        mPanel->setPressedInnerColour(mRenderer->InnerColour());
        raiseEvent(&uStatus::Hide, "uStatus.Hide");
        return;
    }
    const tyStatusMessage& top = mStack.last();
    switch (top.Status) {
    case cmtCaution:
        mPanel->setPressedInnerColour(0x00FFFF);
        mPanel->setInnerTextColour(0x000000);
        mPanel->setTextColour(0x000000);
        break;
    case cmtCritical:
        mPanel->setPressedInnerColour(0x0000FF);
        mPanel->setInnerTextColour(0xFFFFFF);
        mPanel->setTextColour(0xFFFFFF);
        break;
    default:
        mPanel->setPressedInnerColour(mRenderer->InnerColour());
        mPanel->setInnerTextColour(mRenderer->InnerTextColour());
        mPanel->setTextColour(mRenderer->TextColour());
        break;
    }
    mPanel->setCaption(top.Message);
    raiseEvent(&uStatus::Show, "uStatus.Show");
}

void uStatus::setGraphicsRenderer(const std::shared_ptr<cGraphicsRenderer>& renderer)
{
    if (!renderer)
        return;
    mRenderer->StopListening(this);
    mRenderer = renderer;
    mRenderer->ListenFactorsChanged(this, [this] { UpdateDisplay(); });
    UpdateDisplay();
}

tyStatusMessage uStatus::CurrentMessage() const
{
    return mStack.isEmpty() ? tyStatusMessage{} : mStack.last();
}

void uStatus::onPanelClick()
{
    if (mStack.isEmpty() || !mStack.last().Clickable)
        return;
    mStack.removeLast();
    UpdateDisplay();
}

void uStatus::resizeEvent(QResizeEvent*)
{
    mPanel->setGeometry(rect());
}

void uStatus::showEvent(QShowEvent*)
{
    if (mPanel->Caption() == kDesignCaption)
        mPanel->setCaption(QString());
}

void uStatus::raiseEvent(void (uStatus::*signal)(), const char* name)
{
    brenlow::raiseSafely(name, [&] { (this->*signal)(); });
}
