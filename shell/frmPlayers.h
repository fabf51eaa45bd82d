// The players strip docked at the bottom of the main window. Until the audio
// players are built it shows one empty player panel per configured player.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

class frmPlayers : public QWidget {
    Q_OBJECT
public:
    explicit frmPlayers(int PlayerCount, QWidget* parent = nullptr);

    // The player controls, ctlPlayer(1) first.
    QList<QLabel*> ctlPlayer;
    // The window the strip belonged to before it was docked.
    QPointer<QWidget> OriginalParent;

    void setBackColor(const QColor& colour);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
