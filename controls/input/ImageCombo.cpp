// The inner image combo: items kept beside the combo box's own entries so
// that positions and the selected item follow the list model the wrapper
// speaks, and key events turned into codes a handler may discard.
#include "controls/input/ImageCombo.h"

#include "controls/render/ControlSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

void ImageList::Add(const QImage& image, const QString& key)
{
    mImages.emplace_back(key, image);
}

QVariant ImageList::toVariant() const
{
    QVariantList saved;
    for (const auto& [key, image] : mImages)
        saved << QVariantMap{{QStringLiteral("Key"), key}, {QStringLiteral("Image"), image}};
    return saved;
}

std::shared_ptr<ImageList> ImageList::fromVariant(const QVariant& saved)
{
    if (!saved.isValid() || !saved.canConvert<QVariantList>())
        return nullptr;
    auto images = std::make_shared<ImageList>();
    for (const QVariant& entry : saved.toList()) {
        const QVariantMap m = entry.toMap();
        images->Add(m.value(QStringLiteral("Image")).value<QImage>(),
                    m.value(QStringLiteral("Key")).toString());
    }
    return images;
}

QImage ImageList::Picture(const QVariant& indexOrKey) const
{
    if (indexOrKey.typeId() == QMetaType::QString) {
        for (const auto& [key, image] : mImages)
            if (!key.isEmpty() && key == indexOrKey.toString())
                return image;
        return {};
    }
    bool ok = false;
    const int i = indexOrKey.toInt(&ok);
    return ok && i >= 1 && i <= Count() ? mImages[size_t(i) - 1].second : QImage();
}

int16_t vbKeyCode(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return int16_t(key);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return int16_t(112 + (key - Qt::Key_F1));
        return 255; // a key without a code of its own; never 0, which would drop it
    }
}

ImageCombo::ImageCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && size_t(index) < mItems.size())
            SetText(mItems[size_t(index)]->Text);
        if (onClick)
            onClick();
    });
}

ImageCombo::ItemPtr ImageCombo::ItemAt(int position) const
{
    return position >= 1 && position <= Count() ? mItems[size_t(position) - 1] : nullptr;
}

QIcon ImageCombo::iconFor(const Item& item) const
{
    if (!mImages || !item.Image.isValid())
        return {};
    const QImage img = mImages->Picture(item.Image);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

ImageCombo::ItemPtr ImageCombo::Add(std::optional<int> Position, const QString& Text, const QVariant& Image,
                                    const QVariant& SelImage)
{
    const int at = Position.value_or(Count() + 1);
    if (at < 1 || at > Count() + 1)
        return nullptr;
    for (const QVariant& pic : {Image, SelImage})
        if (pic.isValid() && !pic.isNull() && (!mImages || mImages->Picture(pic).isNull()))
            return nullptr;
    auto item = std::make_shared<Item>(Item{Text, QVariant(), Image, SelImage});
    const int selected = currentIndex();
    const QString keep = this->Text();
    mItems.insert(mItems.begin() + (at - 1), item);
    insertItem(at - 1, iconFor(*item), Text);
    restore(selected >= at - 1 ? selected + 1 : selected, keep);
    return item;
}

void ImageCombo::Remove(int position)
{
    if (position < 1 || position > Count())
        return;
    const int selected = currentIndex(), removed = position - 1;
    const QString keep = Text();
    mItems.erase(mItems.begin() + removed);
    removeItem(removed);
    restore(selected == removed ? -1 : selected > removed ? selected - 1 : selected, keep);
}

void ImageCombo::ClearItems()
{
    const QString keep = Text();
    mItems.clear();
    clear();
    SetText(keep);
}

// The combo box moves its current entry when entries come and go; the
// selection and the text stay as they were.
void ImageCombo::restore(int selectedIndex, const QString& text)
{
    if (currentIndex() != selectedIndex)
        setCurrentIndex(selectedIndex);
    if (this->Text() != text)
        SetText(text);
}

int ImageCombo::Position(const ItemPtr& item) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] == item)
            return int(i) + 1;
    return 0;
}

void ImageCombo::SetItemText(const ItemPtr& item, const QString& text)
{
    const int at = Position(item);
    if (at == 0)
        return;
    item->Text = text;
    setItemText(at - 1, text);
}

ImageCombo::ItemPtr ImageCombo::Selected() const
{
    const int i = currentIndex();
    return i >= 0 && size_t(i) < mItems.size() ? mItems[size_t(i)] : nullptr;
}

void ImageCombo::Select(const ItemPtr& item)
{
    const int at = item ? Position(item) : 0;
    setCurrentIndex(at - 1);
    SetText(at ? item->Text : QString());
}

QString ImageCombo::Text() const
{
    return lineEdit()->text();
}

void ImageCombo::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

int ImageCombo::SelStart() const
{
    const QLineEdit* e = lineEdit();
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void ImageCombo::SetSelStart(int position)
{
    lineEdit()->setCursorPosition(std::clamp(position, 0, int(Text().size())));
}

int ImageCombo::SelLength() const
{
    return int(lineEdit()->selectedText().size());
}

void ImageCombo::SetSelLength(int length)
{
    const int start = SelStart();
    const int len = std::clamp(length, 0, int(Text().size()) - start);
    if (len == 0)
        lineEdit()->setCursorPosition(start);
    else
        lineEdit()->setSelection(start, len);
}

void ImageCombo::SetLocked(bool locked)
{
    lineEdit()->setReadOnly(locked);
}

bool ImageCombo::Locked() const
{
    return lineEdit()->isReadOnly();
}

void ImageCombo::SetImages(const std::shared_ptr<ImageList>& images)
{
    mImages = images;
    for (size_t i = 0; i < mItems.size(); ++i)
        setItemIcon(int(i), iconFor(*mItems[i]));
}

void ImageCombo::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

bool ImageCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lineEdit() && watched != this)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        int16_t code = vbKeyCode(e->key());
        if (onKeyDown)
            onKeyDown(code, brenlow::vbShift(e->modifiers()));
        if (code == 0)
            return true;
        const QString text = e->text();
        if (text.size() == 1 && (text[0].unicode() >= 32 || text[0].unicode() == 8)) {
            int16_t ascii = int16_t(text[0].unicode());
            if (onKeyPress)
                onKeyPress(ascii);
            if (ascii == 0)
                return true;
            if (ascii != text[0].unicode()) {
                QKeyEvent changed(QEvent::KeyPress, e->key(), e->modifiers(), QString(QChar(ascii)));
                QCoreApplication::sendEvent(lineEdit(), &changed);
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* e = static_cast<QKeyEvent*>(event);
        int16_t code = vbKeyCode(e->key());
        if (onKeyUp)
            onKeyUp(code, brenlow::vbShift(e->modifiers()));
        return code == 0;
    }
    return false;
}
