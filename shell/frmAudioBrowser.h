// The floating audio browser: the cart browser control in a window of its own,
// used as a cart picker (show, wait until hidden, read Cancelled and
// HDReference) and as a browser the presenter keeps open. It hides instead of
// closing; only the main window unloads it.
#pragma once

#include <QString>
#include <QWidget>

class uAudioBrowser;

class frmAudioBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmAudioBrowser(QWidget* parent = nullptr);
    ~frmAudioBrowser() override;

    uAudioBrowser* ctlBrowser = nullptr;
    bool Cancelled = false;

    QString Description() const { return mDescription; }
    void setDescription(const QString& NewValue);
    QString HDReference() const;
    void setHDReference(const QString& NewValue);

    void ctlBrowser_DisplayModeChanged(int Mode);
    void ctlBrowser_ItemChosen();
    void ctlBrowser_LoadPlayerRequested(const QString& HDReference);
    // KeyCode (virtual key) is set to 0 when the key is consumed.
    void Form_KeyDown(int& KeyCode, int Shift);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString mDescription;
};
