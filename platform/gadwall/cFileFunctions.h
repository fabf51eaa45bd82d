// The file service object: existence, sizes, names, searches, copies and
// deletions, time stamps, text files.
#pragma once

#include <QString>
#include <cstdint>

// The three stamps of a file as 100-nanosecond ticks since 1 January 1601 UTC.
struct tyFileTimes {
    int64_t CreationTime = 0;
    int64_t LastWriteTime = 0; // the second stamp
    int64_t LastAccessTime = 0;
};

class cFileFunctions {
public:
    static constexpr int32_t kCommonAppData = 35;
    static constexpr int32_t kWindowsFolder = 36;
    static constexpr int32_t kSearchFolders = 16;

    static bool FileExists(const QString& Path);
    static bool FolderExists(const QString& Path);
    // With missing parents; true when the folder exists afterwards.
    static bool CreateFolder(const QString& Path, bool Reserved = false);
    // -1 in Size (and as the result) when the file is missing.
    static int64_t GetFileSize(const QString& Path, int64_t& Size);
    // Bytes of every file below Folder, sub-folders included; 0 when missing.
    static int64_t GetFolderSize(const QString& Folder, int64_t& Size);
    // Total bytes of the file system holding Path (free bytes with FreeSpace);
    // 0 when unreadable.
    static int64_t GetDiskSize(const QString& Path, bool FreeSpace, int64_t& Size);

    static QString GetFileExtension(const QString& Path); // without the dot
    static QString GetFileName(const QString& Path);      // name with extension
    static QString GetFileTitle(const QString& Path);     // name without extension
    // The folder part; with TrailingSeparator it ends in "/".
    static QString GetFolderName(const QString& Path, bool TrailingSeparator = false);
    static QString GetParentFolder(const QString& Path);
    static QString RemoveExtension(const QString& Path);
    // 35: the common application data folder; 36: the system folder ("/").
    static QString GetSpecialFolder(int32_t Folder);

    // Bare names matching Pattern (a folder, "/", and a wildcard name; "*.*"
    // matches every name), folders only with Attributes 16, files only with
    // 0. "" at the end; Handle is 0 when nothing matched.
    static QString FindFirstFile(const QString& Pattern, int32_t Attributes, int32_t& Handle);
    static QString FindNextFile(int32_t Handle);
    static void FindClose(int32_t Handle);

    static bool GetFileTimes(const QString& Path, tyFileTimes& Times, bool* Result = nullptr);
    // Sets the last-write and last-access stamps (the creation stamp cannot be set here).
    static bool SetFileTimes(const QString& Path, const tyFileTimes& Times, bool* Result = nullptr);

    // A file to a file or into a folder, or a folder with everything below it.
    static bool CopyFiles(const QString& Source, const QString& Destination, const QString& Title = QString(),
                          int32_t Reserved1 = 0, int32_t Reserved2 = 0, bool Overwrite = true,
                          bool* Result = nullptr);
    // Every file and folder matching Pattern, folders with everything below
    // them. Pattern must be a full path ending in a name pattern; anything
    // else deletes nothing and fails.
    static bool DeleteFiles(const QString& Pattern, const QString& Title = QString(), int32_t Reserved1 = 0,
                            int32_t Reserved2 = 0, int32_t Flags = 0x510, bool* Result = nullptr);

    // The file's bytes as Windows-1252 text; "" when unreadable.
    static QString ReadTextFile(const QString& Path);
};
