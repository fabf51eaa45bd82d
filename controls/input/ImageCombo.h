// The image combo box the wrapper control holds: an editable drop-down list
// whose entries show a picture of an image list beside their text, with the
// caret, highlight and read-only flag of its text field at hand.
#pragma once

#include <QComboBox>
#include <QImage>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Pictures by 1-based index or by key.
class ImageList {
public:
    void Add(const QImage& image, const QString& key = {});
    int Count() const { return int(mImages.size()); }
    // The picture an index (number) or key (text) names; null when none.
    QImage Picture(const QVariant& indexOrKey) const;
    // The saved form in a property bag: the pictures in order, each with its key.
    QVariant toVariant() const;
    static std::shared_ptr<ImageList> fromVariant(const QVariant& saved);

private:
    std::vector<std::pair<QString, QImage>> mImages;
};

class ImageCombo : public QComboBox {
    Q_OBJECT
public:
    struct Item {
        QString Text;
        QVariant Tag;
        QVariant Image;
        QVariant SelImage;
    };
    using ItemPtr = std::shared_ptr<Item>;

    explicit ImageCombo(QWidget* parent = nullptr);

    int Count() const { return int(mItems.size()); }
    ItemPtr ItemAt(int position) const; // 1-based
    // Adds at Position (appends without one); none for a position beyond
    // Count + 1 or a picture the image list lacks.
    ItemPtr Add(std::optional<int> Position, const QString& Text, const QVariant& Image,
                const QVariant& SelImage);
    void Remove(int position);
    void ClearItems();
    int Position(const ItemPtr& item) const; // 0 when not in the list
    void SetItemText(const ItemPtr& item, const QString& text);

    ItemPtr Selected() const;
    void Select(const ItemPtr& item);

    QString Text() const;
    void SetText(const QString& text);
    int SelStart() const;
    void SetSelStart(int position);
    int SelLength() const;
    void SetSelLength(int length);
    void SetLocked(bool locked);
    bool Locked() const;

    std::shared_ptr<ImageList> Images() const { return mImages; }
    void SetImages(const std::shared_ptr<ImageList>& images);

    // The inner key events, codes by reference: a code set to 0 is dropped.
    std::function<void(int16_t& KeyCode, int16_t Shift)> onKeyDown;
    std::function<void(int16_t& KeyAscii)> onKeyPress;
    std::function<void(int16_t& KeyCode, int16_t Shift)> onKeyUp;
    std::function<void()> onClick;
    std::function<void()> onDropDown;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QIcon iconFor(const Item& item) const;
    void restore(int selectedIndex, const QString& text);
    std::vector<ItemPtr> mItems;
    std::shared_ptr<ImageList> mImages;
    int mSelStart = 0;
};

// Windows key codes of the keys the controls look at.
int16_t vbKeyCode(int qtKey);
