// Stand-in for the cart browser control until the audio browser is built:
// it holds the cart store and the user it is given and says so.
#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class IPlaySysAudio;
class cUser;

class uAudioBrowser : public QWidget {
    Q_OBJECT
public:
    explicit uAudioBrowser(QWidget* parent = nullptr);

    std::shared_ptr<IPlaySysAudio> PlaySysAudio() const { return mPlaySysAudio; }
    void setPlaySysAudio(std::shared_ptr<IPlaySysAudio> value);
    std::shared_ptr<cUser> CurrentUser() const { return mCurrentUser; }
    void setCurrentUser(std::shared_ptr<cUser> value);

private:
    void refresh();

    QLabel* mLabel = nullptr;
    std::shared_ptr<IPlaySysAudio> mPlaySysAudio;
    std::shared_ptr<cUser> mCurrentUser;
};
