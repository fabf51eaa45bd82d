// The general interface of the playout system: the object itself, its
// locations, profiles, computers and commands, and the maker of station logs.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QObject;
class IPlaySysAudio;
class IPlaySysLog;

// One command the playout system can run from a log entry.
struct tyPlaySysCommand {
    QString CommandName;
    QString Description;
    QString CommandLine;
    int32_t Flags = 0;
    bool operator==(const tyPlaySysCommand&) const = default;
};

// One computer of the playout installation.
struct tyComputerInfo {
    int32_t ComputerID = 0;
    QString ComputerName;
    QString Description;
    int32_t Flags = 0;
    bool operator==(const tyComputerInfo&) const = default;
};

class IPlaySysGeneral {
public:
    virtual ~IPlaySysGeneral() = default;

    virtual int32_t DebugMode() = 0;
    virtual void setDebugMode(int32_t Value) = 0;
    virtual bool DisplayLocations(int32_t DisplayFlags, bool AllowCreateLocations,
                                  bool AllowBelfrySettings) = 0;
    virtual bool SearchForLocation(int32_t SearchFlags) = 0;
    virtual int32_t LoadProfile(const QString& ProfileName, int32_t LoadFlags, bool AllowConfiguration,
                                bool CheckSettingsValid) = 0;
    virtual bool SaveProfile(const QString& ProfileName, int32_t saveFlags) = 0;
    virtual QString GetLocationSettings(int32_t LocationFlags) = 0;
    virtual int32_t SetLocationSettings(const QString& NewLocationSettings, int32_t LocationFlags,
                                        bool AllowConfiguration, bool CheckSettingsValid) = 0;
    virtual bool Initialise(QObject* AppObject, int32_t InitFlags) = 0;
    virtual bool Terminate() = 0;
    virtual QObject* Callback() = 0;
    virtual void setCallback(QObject* Value) = 0;
    virtual int32_t CheckSettings(int32_t CheckFlags, bool SilentMode) = 0;
    virtual QString HumanName() = 0;
    virtual QString ShortName() = 0;
    virtual std::shared_ptr<IPlaySysAudio> Audio() = 0;
    virtual std::shared_ptr<IPlaySysLog> PlayLog() = 0;
    virtual std::shared_ptr<IPlaySysLog> GetNewLog() = 0;
    virtual int32_t GetSupportFiles(int32_t FileFlags) = 0;
    virtual tyPlaySysCommand GetCommand(const QString& CommandName) = 0;
    virtual QStringList GetCommands() = 0;
    virtual bool DisplayCommands() = 0;
    virtual bool ChooseComputer(int32_t& ComputerID, QString& ComputerName, bool IncludeOnAirComputer) = 0;
    virtual int32_t GetNumberComputers() = 0;
    virtual tyComputerInfo GetComputerInfo(int32_t ComputerID) = 0;
    virtual bool SaveComputerInfo(int32_t ComputerID, const tyComputerInfo& Computer) = 0;
    virtual bool DeleteComputerInfo(int32_t ComputerID) = 0;
    virtual bool RegisterComputerID(int32_t RequestedID, bool SilentMode) = 0;
    virtual int32_t ComputerID() = 0;
    virtual void setComputerID(int32_t Value) = 0;
    virtual QString FileLocation(int32_t LocationType) = 0;
    virtual void setFileLocation(int32_t LocationType, const QString& Value) = 0;
    virtual QObject* DataConnection() = 0;
    virtual QObject* SQLConnectionSettings() = 0;
    virtual QString DataConnectionString() = 0;
};
