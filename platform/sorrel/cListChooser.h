// A modal list from which the user picks one station database.
#pragma once

#include "platform/sorrel/cDatabaseList.h"

#include <QString>

class QWidget;

class cListChooser {
public:
    // Shows the names of List modally and returns the chosen name, or the empty
    // text when cancelled or when the list is empty. Style and Flags are kept
    // for callers; an empty Title or Prompt gives the default wording. Default
    // is the position (from 1) selected at first; 0 selects the first entry.
    QString ChooseItem(int32_t Style, const QString& Title, const QString& Prompt, int32_t Flags,
                       const cDatabaseList& List, int32_t Default, QWidget* Owner = nullptr);
};
