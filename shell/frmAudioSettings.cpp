#include "shell/frmAudioSettings.h"

#include "shell/cAudioSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <alsa/asoundlib.h>

frmAudioSettings::frmAudioSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAudioSettings"));
    setWindowTitle(QStringLiteral("Audio Settings"));
    mDevices = PlaybackDevices();
}

QStringList frmAudioSettings::PlaybackDevices()
{
    QStringList devices{QStringLiteral("default")};
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) != 0 || !hints)
        return devices;
    for (void** hint = hints; *hint; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* io = snd_device_name_get_hint(*hint, "IOID");
        // No IOID means the device plays and records.
        if (name && (!io || std::string_view(io) == "Output")) {
            const QString text = QString::fromLocal8Bit(name);
            if (!devices.contains(text) && text != QStringLiteral("null"))
                devices.append(text);
        }
        free(name);
        free(io);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

void frmAudioSettings::LoadSettings(const cAudioSettings& Settings)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Playback device of each player:"), this));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (int16_t p = 1; p <= Settings.NumberPlayers; ++p) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("cboPlayerDevice%1").arg(p));
        box->addItems(mDevices);
        const QString current = Settings.PlayerDeviceName(p);
        if (!current.isEmpty() && !mDevices.contains(current))
            box->addItem(current);
        box->setCurrentText(current.isEmpty() ? QStringLiteral("default") : current);
        form->addRow(QStringLiteral("Player %1:").arg(p), box);
        cboPlayerDevice.append(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void frmAudioSettings::SaveSettings(cAudioSettings& Settings) const
{
    for (int i = 0; i < cboPlayerDevice.size(); ++i) {
        const QString name = cboPlayerDevice.at(i)->currentText();
        Settings.setPlayerDeviceName(static_cast<int16_t>(i + 1),
                                     name == QStringLiteral("default") ? QString() : name);
    }
}
