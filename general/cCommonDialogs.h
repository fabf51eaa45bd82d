// The common file and folder dialogs.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

class cCommonDialogs {
public:
    // Flag values the callers pass.
    static constexpr int32_t kOverwritePrompt = 0x2;
    static constexpr int32_t kHideReadOnly = 0x4;
    static constexpr int32_t kFileMustExist = 0x1000;
    static constexpr int32_t kExplorer = 0x80000;

    // The chosen path, or "" when cancelled. Filter is description, NUL,
    // pattern, NUL (or the same with "|"); patterns are separated by ";".
    static QString ShowOpenDialog(QWidget* Owner, const QString& Reserved, const QString& StartFolder,
                                  const QString& Filter, const QString& StartFile,
                                  const QString& DefaultExtension, int32_t Flags, const QString& Title,
                                  int32_t FilterIndex = 0);
    // DefaultExtension is added to a chosen name without one; the user is
    // asked before a file is overwritten only with kOverwritePrompt.
    static QString ShowSaveDialog(QWidget* Owner, const QString& Reserved, const QString& StartFolder,
                                  const QString& Filter, int32_t Flags, const QString& StartFile,
                                  const QString& DefaultExtension, const QString& Title);
    static QString ShowFolderDialog(QWidget* Owner, const QString& Title, const QString& StartFolder,
                                    bool NewStyle = true, int32_t Reserved = 0);

    // The filter as QFileDialog takes it: "Description (*.a *.b)" entries
    // joined by ";;".
    static QString ToQtFilter(const QString& Filter);
};
