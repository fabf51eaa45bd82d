#include "shell/frmAudioBrowser.h"

#include "platform/os/VbUnits.h"
#include "shell/uAudioBrowser.h"

#include <QVBoxLayout>

frmAudioBrowser::frmAudioBrowser(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmAudioBrowser"));
    setWindowTitle(QStringLiteral("Audio Browser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ctlBrowser = new uAudioBrowser(this);
    ctlBrowser->setObjectName(QStringLiteral("ctlBrowser"));
    layout->addWidget(ctlBrowser);
    resize(kzos::twipsToPixels(4565), kzos::twipsToPixels(6000));
}
