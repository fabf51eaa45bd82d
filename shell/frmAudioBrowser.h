// The floating audio browser window, holding the cart browser control. Until
// the audio browser is built it only carries the control's cart store and user.
#pragma once

#include <QWidget>

class uAudioBrowser;

class frmAudioBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmAudioBrowser(QWidget* parent = nullptr);

    uAudioBrowser* ctlBrowser = nullptr;
};
