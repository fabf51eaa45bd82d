// Renders each page of the log item properties dialog to a PNG under
// <build>/screens/, for people to look at.
#include "dialogs/frmLogItemProperties.h"

#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"
#include "station/cRemoteStationDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

class Station : public cRemotePlaySys {
public:
    QStringList GetCommands() override
    {
        return {QString(), QStringLiteral("Start Recorder"), QStringLiteral("Stop Recorder"),
                QStringLiteral("Silence Detector Off")};
    }
    QString GetLastHDReference(const QString&) override { return QStringLiteral("9999"); }
};

class GroupsLog : public cRemoteStationDatabase {
public:
    QVariantList GetSplitGroupsInfo() override
    {
        return {QVariantList{1, QStringLiteral("North transmitter"), 0, 95.0},
                QVariantList{2, QStringLiteral("South transmitter"), 0, 110.5},
                QVariantList{4, QStringLiteral("Online stream"), 0, 3725.0}};
    }
};

QString screen(const QString& name)
{
    const QString dir = kztest::binaryDir() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/dialogs-properties-") + name + QStringLiteral(".png");
}

// Shows the page, saves it, and leaves with Cancel.
std::function<void(frmLogItemProperties&)> shoot(const QString& name)
{
    return [name](frmLogItemProperties& d) {
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(screen(name))) << name.toStdString();
        d.cmdCancel_Click();
    };
}

} // namespace

TEST(PropertiesGallery, EveryPage)
{
    const auto station = std::make_shared<Station>();
    gPlaySysGeneral = station;
    gPlaySysAudio = station;
    gPlaySysLog = std::make_shared<GroupsLog>();
    const int32_t light = 0xF0E6DC; // the renderer's light colour of the default scheme
    {
        frmLogItemProperties d;
        d.RunModal = shoot(QStringLiteral("auto-hook"));
        int16_t items = 3, hours = 2;
        int32_t selection = 4097;
        QString start = QStringLiteral("201"), sep = QStringLiteral("202"), end, alt;
        d.ShowAutoHook(items, selection, hours, start, sep, end, alt, light);
    }
    {
        frmLogItemProperties d;
        d.RunModal = shoot(QStringLiteral("command"));
        QString name = QStringLiteral("stop recorder");
        bool async = true;
        d.ShowCommand(name, async, light);
    }
    for (int32_t type : {1, 31}) {
        frmLogItemProperties d;
        d.RunModal =
            shoot(type == itAbsoluteTime ? QStringLiteral("absolute-time") : QStringLiteral("reset-time"));
        float time = 14 * 3600 + 30 * 60 + 15;
        d.ShowTime(type, time, light);
    }
    {
        frmLogItemProperties d;
        d.RunModal = shoot(QStringLiteral("advert-break"));
        float time = 12 * 3600 + 45 * 60;
        d.ShowAdvertBreak(time, light);
    }
    {
        frmLogItemProperties d;
        d.RunModal = shoot(QStringLiteral("hardware"));
        int16_t line = 7;
        int32_t mode = 2;
        d.ShowHardware(line, mode, light);
    }
    {
        frmLogItemProperties d;
        d.RunModal = shoot(QStringLiteral("split-group"));
        int32_t group = 2;
        d.ShowSplitCartGroup(group, light);
    }
    gPlaySysGeneral.reset();
    gPlaySysAudio.reset();
    gPlaySysLog.reset();
}
