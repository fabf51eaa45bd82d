#include "shell/uAudioBrowser.h"

#include "platform/wendlock/cUser.h"

#include <QLabel>
#include <QVBoxLayout>

uAudioBrowser::uAudioBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    mLabel = new QLabel(this);
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setWordWrap(true);
    layout->addWidget(mLabel);
    refresh();
}

void uAudioBrowser::setPlaySysAudio(std::shared_ptr<IPlaySysAudio> value)
{
    mPlaySysAudio = std::move(value);
    refresh();
}

void uAudioBrowser::setCurrentUser(std::shared_ptr<cUser> value)
{
    mCurrentUser = std::move(value);
    refresh();
}

void uAudioBrowser::refresh()
{
    QString text = mPlaySysAudio ? QStringLiteral("Cart store ready") : QStringLiteral("No cart store");
    if (mCurrentUser)
        text += QStringLiteral("\nUser: ") +
                (mCurrentUser->DisplayName.isEmpty() ? mCurrentUser->LoginName : mCurrentUser->DisplayName);
    mLabel->setText(text);
}
