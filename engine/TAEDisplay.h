// What the engine window shows, as texts: the counts of a view, the texts of
// a list row by its test, and the detail trees of the events and entries.
// Kept apart from the widgets so the texts can be checked on their own.
#pragma once

#include "engine/TAETypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace TAEFunctions {

struct tyTAENode {
    QString Text;
    bool Expanded = false;
    std::vector<tyTAENode> Children;
    tyTAENode& Add(const QString& NodeText)
    {
        Children.push_back({NodeText, false, {}});
        return Children.back();
    }
};

// Active and disabled entries of a tab's table (2 Perform, 3 and 4 the GO
// lists); -1 for both on the Active tab.
struct tyTAEViewCounts {
    int Active = -1;
    int Disabled = -1;
};
tyTAEViewCounts TAE_View_Counts(int16_t Tab);

// "HDRef" and TestParam 1 to 8 of a list row.
QStringList TAE_Row_Texts(const tyTAEAction& Test);

// General number format, up to 15 significant digits.
QString TAE_Number_Text(double Value);

void TAE_Add_Index_Information(tyTAENode& Parent, const tyTAERemoveInfo& Info);
void TAE_Add_Action_Details(tyTAENode& Parent, const tyTAEAction& Action);
// The root of an event tree: "Current Event" (0) or "Next Event" (1).
tyTAENode TAE_Event_Tree(int Which, const tyTAEEvent& Event);
// The root nodes of the entry tree of one entry.
std::vector<tyTAENode> TAE_Entry_Tree(const tyTAEEntry& Entry);

} // namespace TAEFunctions
