#include "shell/frmPlayers.h"

#include "platform/os/VbUnits.h"

#include <QLabel>

frmPlayers::frmPlayers(int PlayerCount, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPlayers"));
    setAutoFillBackground(true);
    for (int i = 1; i <= std::max(1, PlayerCount); ++i) {
        auto* player = new QLabel(QStringLiteral("Player %1").arg(i), this);
        player->setObjectName(QStringLiteral("ctlPlayer%1").arg(i));
        player->setAlignment(Qt::AlignCenter);
        player->setFrameShape(QFrame::Panel);
        player->setFrameShadow(QFrame::Raised);
        player->setAutoFillBackground(true);
        player->resize(kzos::twipsToPixels(3000), kzos::twipsToPixels(1740));
        ctlPlayer.append(player);
    }
}

void frmPlayers::setBackColor(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
}

void frmPlayers::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int n = static_cast<int>(ctlPlayer.size());
    const int gap = 4;
    const int width = n > 0 ? (this->width() - gap * (n + 1)) / n : 0;
    for (int i = 0; i < n; ++i)
        ctlPlayer[i]->setGeometry(gap + i * (width + gap), gap / 2, std::max(0, width),
                                  std::max(0, height() - gap));
}
