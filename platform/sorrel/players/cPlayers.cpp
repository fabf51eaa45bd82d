#include "platform/sorrel/players/cPlayers.h"

cPlayers::cPlayers(QObject* parent) : QObject(parent), mRecorder(new cRecorder(this)) {}

cPlayers::~cPlayers()
{
    // Handlers may already be gone; the players stop without telling them.
    blockSignals(true);
    Terminate();
}

void cPlayers::setPlayerCount(int16_t Count)
{
    mPlayerCount = std::max<int16_t>(0, Count);
    resize();
}

void cPlayers::setAudioSettings(std::shared_ptr<cAudioSettings> Settings)
{
    mSettings = std::move(Settings);
    resize();
}

void cPlayers::resize()
{
    const int16_t want = mPlayerCount > 0 ? mPlayerCount : mSettings ? mSettings->NumberPlayers : int16_t(0);
    while (mPlayers.size() > want)
        delete mPlayers.takeLast();
    while (mPlayers.size() < want)
        mPlayers.append(new cPlayer(static_cast<int16_t>(mPlayers.size() + 1), this));
}

cPlayer* cPlayers::Item(int16_t Index) const
{
    return Index >= 1 && Index <= mPlayers.size() ? mPlayers.at(Index - 1) : nullptr;
}

bool cPlayers::Initialise()
{
    for (cPlayer* p : mPlayers)
        p->DeviceName = mSettings ? mSettings->PlayerDeviceName(p->Index()) : QString();
    if (mSettings)
        mRecorder->DeviceName = mSettings->RecordDeviceName;
    return true;
}

void cPlayers::Terminate()
{
    if (mRecorder->State() != psStopped)
        mRecorder->Stop(cRecorder::kAbandon);
    for (cPlayer* p : mPlayers)
        p->Stop(0);
}

int16_t cPlayers::FindPlayerByCart(const QString& HDReference, int32_t, int32_t) const
{
    for (cPlayer* p : mPlayers)
        if (p->HDItem() && p->HDItem()->HDReference == HDReference)
            return p->Index();
    return 0;
}

int16_t cPlayers::FindPlayerByState(int32_t State, int32_t, int32_t, int32_t) const
{
    for (cPlayer* p : mPlayers)
        if (p->State() == State)
            return p->Index();
    return 0;
}

bool cPlayers::KeyCommand(int16_t PlayerReference, int32_t CommandReference)
{
    cPlayer* p = Item(PlayerReference);
    if (!p)
        return false;
    bool allow = true;
    emit CheckPlayerKeyCommand(PlayerReference, CommandReference, allow);
    if (!allow)
        return false;
    switch (CommandReference) {
    case pcPlay:
        return p->Play();
    case pcPause:
        return p->Pause();
    case pcCue:
        return p->Cue(nullptr);
    case pcStop:
        return p->Stop(0);
    default:
        return false;
    }
}

int cPlayers::HandleKey(int KeyCode, int Shift, const std::shared_ptr<cHDItem>& Cart)
{
    constexpr int kF1 = 112, kF16 = 127, kShift = 1, kCtrl = 2, kAlt = 4;
    if (KeyCode < kF1 || KeyCode > kF16)
        return KeyCode;
    const auto n = static_cast<int16_t>(KeyCode - kF1 + 1);
    cPlayer* p = Item(n);
    if (!p)
        return KeyCode;
    switch (Shift & (kShift | kCtrl | kAlt)) {
    case 0:
        if (p->State() == psPlaying)
            KeyCommand(n, pcStop);
        else if (p->IsLoaded())
            KeyCommand(n, pcPlay);
        return 0;
    case kShift:
        KeyCommand(n, pcPause);
        return 0;
    case kCtrl:
        KeyCommand(n, pcCue);
        return 0;
    case kAlt:
        if (!Cart)
            return KeyCode;
        p->Cue(Cart);
        return 0;
    default:
        return KeyCode;
    }
}

void cPlayers::raisePlayerEvent(int16_t Player, int32_t Code, const QString& HDReference, float v1, float v2,
                                const QString& s1, const QString& s2)
{
    emit PlayerEvent(Player, Code, HDReference, v1, v2, s1, s2);
}

void cPlayers::raiseRecorderEvent(int32_t Code, const QString& HDReference, float v1, float v2,
                                  const QString& s1, const QString& s2)
{
    emit RecorderEvent(Code, HDReference, v1, v2, s1, s2);
}
