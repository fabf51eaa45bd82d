// Probes of the platform.
#include "general/cSystemChecks.h"

#include <QRegularExpression>
#include <QStringList>

#include <sys/utsname.h>

bool cSystemChecks::CheckDataAccessComponents(bool, const QString&, bool& Result)
{
    Result = true;
    return Result;
}

bool cSystemChecks::CheckBrowserVersion(bool, bool& Result)
{
    Result = true;
    return Result;
}

bool cSystemChecks::GetWindowsVersion(tyOSVersionInfo& Record)
{
    Record = {};
    Record.PlatformId = kPlatformNT;
    Record.ProductType = 1;
    utsname name{};
    if (uname(&name) != 0)
        return false;
    static const QRegularExpression re(QStringLiteral(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)"));
    const QRegularExpressionMatch m = re.match(QString::fromLocal8Bit(name.release));
    if (m.hasMatch()) {
        Record.MajorVersion = m.captured(1).toInt();
        Record.MinorVersion = m.captured(2).toInt();
        Record.BuildNumber = m.captured(3).toInt();
    }
    Record.CSDVersion = QString::fromLocal8Bit(name.version);
    return true;
}

bool cSystemChecks::GetOSVersionEx(tyOSVersionInfo& Record)
{
    return GetWindowsVersion(Record);
}
