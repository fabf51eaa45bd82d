// The profile store's outside services.
#include "controls/profiles/ProfileServices.h"

#include "platform/os/IniFile.h"
#include "platform/os/RegistryStore.h"

#include <QDebug>
#include <QInputDialog>
#include <QLineEdit>

#include <cmath>

namespace ProfileServices {

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

kzos::RegistryStore& store()
{
    return kzos::RegistryStore::global();
}

} // namespace

QString getString(const QString& key, const QString& name)
{
    const auto value = store().readString(kzos::Hive::Machine, s(key), s(name));
    return value ? QString::fromStdString(*value) : QString();
}

int32_t getLong(const QString& key, const QString& name)
{
    const auto value = store().readDword(kzos::Hive::Machine, s(key), s(name));
    return value ? static_cast<int32_t>(*value) : 0;
}

bool saveString(const QString& key, const QString& name, const QString& value)
{
    std::string error;
    const bool ok = store().writeString(kzos::Hive::Machine, s(key), s(name), s(value), &error);
    if (!ok)
        trace(QStringLiteral("Profile store write failed: ") + QString::fromStdString(error));
    return ok;
}

bool saveLong(const QString& key, const QString& name, int32_t value)
{
    std::string error;
    const bool ok =
        store().writeDword(kzos::Hive::Machine, s(key), s(name), static_cast<uint32_t>(value), &error);
    if (!ok)
        trace(QStringLiteral("Profile store write failed: ") + QString::fromStdString(error));
    return ok;
}

QStringList subKeys(const QString& key)
{
    QStringList names;
    for (const std::string& name : store().subKeys(kzos::Hive::Machine, s(key)))
        names << QString::fromStdString(name);
    return names;
}

bool deleteKey(const QString& key)
{
    std::string error;
    const bool ok = store().deleteKey(kzos::Hive::Machine, s(key), &error);
    if (!ok)
        trace(QStringLiteral("Profile store delete failed: ") + QString::fromStdString(error));
    return ok;
}

QString iniString(const QString& section, const QString& key, const QString& file)
{
    return kzos::ini::readString(file, section, key);
}

void trace(const QString& message)
{
    qInfo().noquote() << message;
}

int twipsToPixels(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

QString alphaNumericOnly(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out += c;
    }
    return out;
}

bool askNewProfileName(QWidget* owner, QString& typed)
{
    bool ok = false;
    QInputDialog box(owner);
    box.setWindowTitle(QStringLiteral("Create New Profile"));
    box.setLabelText(QStringLiteral("What is the name for the new Profile?"));
    box.setTextValue(QString());
    if (auto* line = box.findChild<QLineEdit*>())
        line->setMaxLength(20);
    ok = box.exec() == QDialog::Accepted;
    typed = ok ? box.textValue() : QString();
    return !ok;
}

} // namespace ProfileServices
