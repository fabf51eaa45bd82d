// The cart-number keypad: a small always-on-top window on which a cart number
// is typed with large keys or the keyboard, previewed, and handed back to
// whoever opened it. It hides instead of closing, for the next use.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class IAudioCallback;
class cGraphicsRenderer;
class uHDItem;
class uPanel;

class frmJumpToCart : public QDialog {
    Q_OBJECT
public:
    explicit frmJumpToCart(std::shared_ptr<cGraphicsRenderer> Renderer = nullptr, QWidget* parent = nullptr);
    ~frmJumpToCart() override;

    IAudioCallback* JumpRequestForm = nullptr;
    QString Tag;
    // The playout engine's GO, for Ctrl+Q.
    std::function<void()> onGo;

    QString Display() const;
    bool OkEnabled() const;
    uHDItem* Preview() const { return hdItem_; }

    void DigitKey(int Digit);
    void DeleteKey();
    void EmptyKey();
    void OkKey();
    void CancelKey();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdatePreview();
    void setDisplay(const QString& text);
    int64_t lastCart() const;
    void applyRenderer();

    std::shared_ptr<cGraphicsRenderer> renderer_;
    uPanel* pnlReference_ = nullptr;
    uPanel* pnlNumber_[10] = {};
    uPanel* cmdDelete_ = nullptr;
    uPanel* cmdEmpty_ = nullptr;
    uPanel* cmdOK_ = nullptr;
    uPanel* cmdCancel_ = nullptr;
    uHDItem* hdItem_ = nullptr;
    bool primed_ = false;
};
