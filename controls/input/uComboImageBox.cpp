// The image combo box: its list model, the two keyboard behaviours, the
// Delete key kept from the inner combo, and its saved properties.
#include "controls/input/uComboImageBox.h"

#include "controls/render/ControlSupport.h"
#include "platform/gadwall/cGeneralFunctions.h"

#include <QLineEdit>

namespace {

bool startsWithIgnoringCase(const QString& text, const QString& prefix)
{
    return text.size() >= prefix.size() &&
           QString::compare(text.left(prefix.size()), prefix, Qt::CaseInsensitive) == 0;
}

bool isNoneObject(const QVariant& v)
{
    return (v.typeId() == QMetaType::QObjectStar && v.value<QObject*>() == nullptr) ||
           v.typeId() == QMetaType::Nullptr;
}

} // namespace

uComboImageBox::uComboImageBox(QWidget* parent) : QWidget(parent), mCombo(new ImageCombo(this))
{
    mCombo->onKeyDown = [this](int16_t& code, int16_t shift) { innerKeyDown(code, shift); };
    mCombo->onKeyPress = [this](int16_t& ascii) { innerKeyPress(ascii); };
    mCombo->onKeyUp = [this](int16_t& code, int16_t shift) { innerKeyUp(code, shift); };
    mCombo->onClick = [this] { innerClick(); };
    mCombo->onDropDown = [this] {
        brenlow::raiseSafely("uComboImageBox.DropDown", [this] { emit DropDown(); });
    };
    resize(1515 / brenlow::kTwipsPerPixel, mCombo->sizeHint().height());
    mCombo->setGeometry(rect());
    InitProperties();
}

void uComboImageBox::InitProperties()
{
    if (mDesignMode)
        mCombo->setEnabled(false);
    mCombo->SetLocked(!mKeySearching);
}

void uComboImageBox::raiseChange()
{
    brenlow::raiseSafely("uComboImageBox.Change", [this] { emit Change(); });
}

void uComboImageBox::raiseClick()
{
    brenlow::raiseSafely("uComboImageBox.Click", [this] { emit Click(); });
}

// ---- list model ----

bool uComboImageBox::AddItem(const QString& ItemText, const std::optional<QVariant>& ItemTag,
                             const QVariant& ItemImage, const QVariant& ItemSelImage,
                             std::optional<int> Index)
{
    if (mCombo->Count() >= kMaxItems)
        return false;
    auto item = mCombo->Add(Index, ItemText, ItemImage, ItemSelImage);
    if (!item)
        return false;
    mLastAdded = item;
    item->Tag = ItemTag ? *ItemTag : QVariant::fromValue(ComboMissingArgument{});
    return true;
}

void uComboImageBox::RemoveItem(int16_t Index)
{
    if (Index < 1 || Index > mCombo->Count())
        return;
    if (mCombo->ItemAt(Index) == mLastAdded)
        mLastAdded.reset();
    mCombo->Remove(Index);
}

void uComboImageBox::Clear()
{
    mCombo->ClearItems();
    mLastAdded.reset();
}

int16_t uComboImageBox::NewIndex() const
{
    return mLastAdded ? int16_t(mCombo->Position(mLastAdded)) : 0;
}

QVariant uComboImageBox::ItemTag(int16_t Index) const
{
    const auto item = mCombo->ItemAt(Index);
    return item ? item->Tag : QVariant();
}

void uComboImageBox::setItemTag(int16_t Index, const QVariant& value)
{
    const auto item = mCombo->ItemAt(Index);
    if (!item)
        return;
    item->Tag = value;
    brenlow::notifyChanged(this, "ItemTag");
}

QString uComboImageBox::ItemText(int16_t Index) const
{
    const auto item = mCombo->ItemAt(Index);
    return item ? item->Text : QString();
}

void uComboImageBox::setItemText(int16_t Index, const QString& value)
{
    const auto item = mCombo->ItemAt(Index);
    if (!item)
        return;
    mCombo->SetItemText(item, value);
    brenlow::notifyChanged(this, "ItemText");
}

int16_t uComboImageBox::ListIndex() const
{
    const auto selected = mCombo->Selected();
    return selected ? int16_t(mCombo->Position(selected)) : 0;
}

void uComboImageBox::setListIndex(int16_t value)
{
    if (value > 0 && value <= mCombo->Count())
        mCombo->Select(mCombo->ItemAt(value));
    else if (value <= 0)
        mCombo->Select(nullptr);
    raiseChange();
    brenlow::notifyChanged(this, "ListIndex");
}

bool uComboImageBox::SetByItemTag(const QVariant& ItemData)
{
    if (isNoneObject(ItemData))
        return false;
    for (int i = 1; i <= mCombo->Count(); ++i) {
        const auto item = mCombo->ItemAt(i);
        // Kinds with no common comparison never match.
        bool equal = false;
        try {
            equal = item->Tag == ItemData;
        } catch (...) {
        }
        if (equal) {
            mCombo->Select(item);
            raiseChange();
            return true;
        }
    }
    return false;
}

void uComboImageBox::setText(const QString& value)
{
    mCombo->SetText(value);
    brenlow::notifyChanged(this, "Text");
}

void uComboImageBox::setKeySearching(bool value)
{
    mKeySearching = value;
    mCombo->SetLocked(!value);
    brenlow::notifyChanged(this, "KeySearching");
}

// ---- keys ----

void uComboImageBox::innerKeyDown(int16_t& KeyCode, int16_t Shift)
{
    if (KeyCode == 46) {
        KeyCode = 0;
        return;
    }
    int16_t shift = Shift;
    brenlow::raiseSafely("uComboImageBox.KeyDown", [&] { emit KeyDown(KeyCode, shift); });
}

void uComboImageBox::searchPrefix(const QString& prefix)
{
    for (int i = 1; i <= mCombo->Count(); ++i) {
        const auto item = mCombo->ItemAt(i);
        if (startsWithIgnoringCase(item->Text, prefix)) {
            mCombo->Select(item);
            mCombo->SetSelStart(int(prefix.size()));
            mCombo->SetSelLength(int(item->Text.size() - prefix.size()));
            raiseChange();
            return;
        }
    }
}

void uComboImageBox::innerKeyPress(int16_t& KeyAscii)
{
    brenlow::raiseSafely("uComboImageBox.KeyPress", [&] { emit KeyPress(KeyAscii); });
    if (KeyAscii == 0)
        return;
    const QString text = mCombo->Text();
    const int caret = mCombo->SelStart();
    const bool highlighted = mCombo->SelLength() > 0;
    if (mKeySearching) {
        QString prefix;
        if (KeyAscii == 8) {
            if (caret <= 1) {
                setListIndex(mCombo->Count() > 0 ? 1 : 0);
                mCombo->SetSelStart(1);
                mCombo->SetSelLength(int(mCombo->Text().size()));
                KeyAscii = 0;
                return;
            }
            prefix = highlighted ? text.left(caret) : text;
            prefix.chop(1);
        } else if (KeyAscii >= 32 && KeyAscii <= 127) {
            prefix = (highlighted ? text.left(caret) : text) + QChar(char16_t(KeyAscii));
        } else {
            return;
        }
        searchPrefix(prefix);
        KeyAscii = 0;
        return;
    }
    const QString typed = QString(QChar(char16_t(KeyAscii)));
    if (!cGeneralFunctions::IsValidCharacter(typed, 4))
        return;
    const int count = mCombo->Count();
    const int start = ListIndex() + 1;
    auto matches = [&](int i) {
        const QString t = mCombo->ItemAt(i)->Text;
        return !t.isEmpty() && QString::compare(t.left(1), typed, Qt::CaseInsensitive) == 0;
    };
    int found = 0;
    for (int i = start; i <= count && !found; ++i)
        if (matches(i))
            found = i;
    for (int i = 1; i <= count && !found; ++i)
        if (matches(i))
            found = i;
    if (found) {
        setListIndex(int16_t(found));
        mCombo->SetSelStart(1);
        mCombo->SetSelLength(int(mCombo->Text().size()));
    }
    KeyAscii = 0;
}

void uComboImageBox::innerKeyUp(int16_t& KeyCode, int16_t Shift)
{
    if (KeyCode >= 37 && KeyCode <= 40) {
        raiseClick();
        raiseChange();
    }
    int16_t shift = Shift;
    brenlow::raiseSafely("uComboImageBox.KeyUp", [&] { emit KeyUp(KeyCode, shift); });
}

void uComboImageBox::innerClick()
{
    raiseClick();
    raiseChange();
}

// ---- appearance ----

void uComboImageBox::applyColours()
{
    QPalette p = mCombo->palette();
    p.setColor(QPalette::Base, brenlow::toQColor(brenlow::TranslateColour(mBackColour)));
    p.setColor(QPalette::Text, brenlow::toQColor(brenlow::TranslateColour(mForeColour)));
    mCombo->setPalette(p);
    mCombo->lineEdit()->setPalette(p);
}

void uComboImageBox::setBackColor(OleColour value)
{
    mBackColour = value;
    applyColours();
    brenlow::notifyChanged(this, "BackColor");
}

void uComboImageBox::setForeColor(OleColour value)
{
    mForeColour = value;
    applyColours();
    brenlow::notifyChanged(this, "ForeColor");
}

void uComboImageBox::setEnabled(bool value)
{
    mEnabled = value;
    QWidget::setEnabled(value);
    if (!mDesignMode)
        mCombo->setEnabled(value);
    mBackColour = value ? 0x80000005 : 0x8000000F;
    applyColours();
    brenlow::notifyChanged(this, "Enabled");
}

void uComboImageBox::setFont(const QFont& font)
{
    mCombo->setFont(font);
    resizeEvent(nullptr);
    brenlow::notifyChanged(this, "Font");
}

void uComboImageBox::setImageList(const std::shared_ptr<ImageList>& images)
{
    mCombo->SetImages(images);
    brenlow::notifyChanged(this, "ImageList");
}

void uComboImageBox::resizeEvent(QResizeEvent*)
{
    if (mLaying)
        return;
    mLaying = true;
    const int comboHeight = mCombo->sizeHint().height();
    const int minWidth = 300 / brenlow::kTwipsPerPixel;
    if (height() != comboHeight || width() < minWidth)
        resize(std::max(width(), minWidth), comboHeight);
    mCombo->setGeometry(0, 0, width(), height());
    mLaying = false;
}

void uComboImageBox::showEvent(QShowEvent*)
{
    mCombo->update();
}

// ---- saved properties ----

void uComboImageBox::ReadProperties(const PropertyBag& bag)
{
    setKeySearching(bag.ReadProperty(QStringLiteral("KeySearching"), false).toBool());
    mBackColour = bag.ReadProperty(QStringLiteral("BackColor"), 0x8000000Fu).toUInt();
    mForeColour = bag.ReadProperty(QStringLiteral("ForeColor"), 0x80000008u).toUInt();
    mEnabled = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
    mCombo->setFont(bag.ReadProperty(QStringLiteral("Font"), font()).value<QFont>());
    if (auto images = ImageList::fromVariant(bag.ReadProperty(QStringLiteral("ImageList"))))
        setImageList(images);
    mCombo->SetText(bag.ReadProperty(QStringLiteral("Text"), QStringLiteral("cboItems")).toString());
    if (mDesignMode)
        mCombo->setEnabled(false);
    // The back colour follows the enabled state, whatever was saved.
    setEnabled(mEnabled);
}

void uComboImageBox::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("KeySearching"), mKeySearching, false);
    bag.WriteProperty(QStringLiteral("BackColor"), mBackColour, 0x8000000Fu);
    bag.WriteProperty(QStringLiteral("ForeColor"), mForeColour, 0x80000008u);
    bag.WriteProperty(QStringLiteral("Enabled"), mEnabled, true);
    bag.WriteProperty(QStringLiteral("Font"), mCombo->font(), font());
    bag.WriteProperty(QStringLiteral("ImageList"),
                      mCombo->Images() ? mCombo->Images()->toVariant() : QVariant(), QVariant());
    bag.WriteProperty(QStringLiteral("Text"), mCombo->Text(), QStringLiteral("cboItems"));
}
