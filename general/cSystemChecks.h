// Probes of the platform: the data-access components, the web view and the
// operating system's version record.
#pragma once

#include <QString>
#include <cstdint>

struct tyOSVersionInfo {
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
    int32_t BuildNumber = 0;
    int32_t PlatformId = 0;  // 2: the NT family (this system reports 2)
    QString CSDVersion;      // service-pack text: the kernel's version string
    int32_t ProductType = 0; // 1: a workstation
};

class cSystemChecks {
public:
    static constexpr int32_t kPlatformNT = 2;

    // The database library is linked into the program, so this holds; with
    // ShowMessage a missing component would be reported to the user.
    static bool CheckDataAccessComponents(bool ShowMessage, const QString& Version, bool& Result);
    static bool CheckBrowserVersion(bool ShowMessage, bool& Result);
    // Major, minor and build from the kernel release ("6.1.0-13-amd64" gives 6, 1, 0).
    static bool GetWindowsVersion(tyOSVersionInfo& Record);
    static bool GetOSVersionEx(tyOSVersionInfo& Record);
};
