// The audio settings dialog of the stand-in settings object: one playback
// device per player, chosen from the ALSA devices of this machine.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class cAudioSettings;

class frmAudioSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmAudioSettings(QWidget* parent = nullptr);

    // The ALSA playback devices ("default" first), from the system's device hints.
    static QStringList PlaybackDevices();

    void LoadSettings(const cAudioSettings& Settings);
    void SaveSettings(cAudioSettings& Settings) const;

    QList<QComboBox*> cboPlayerDevice;

private:
    QStringList mDevices;
};
