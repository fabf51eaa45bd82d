// The split transmission system as the engine speaks to it.
#pragma once

#include "engine/TAETypes.h"

#include <QString>

#include <memory>
#include <optional>

class cLogItem;

namespace TAEFunctions {

// 0 nothing pending, 1 ask when time allows, 2 ask at the next pass.
extern int32_t TAE_SplitLengthsWanted;
extern int32_t TAE_SplitRequestsSent;
extern int32_t TAE_SplitRepliesCount;

int32_t TAE_Request_Split_Lengths(double StartReference, int16_t Hours);
void TAE_Split_Group_Complete();
void TAE_Split_Advert_Complete();
bool TAE_Split_Group_Ending(int16_t Group);
bool TAE_Split_Advert_Ending();
// One message of the on-air control object.
void TAE_Split_Message(const QString& MessageText);
// The start, dump, kill and done actions; always false.
bool performSplitAction(const tyTAEAction& Action);

namespace split {
bool dialect1();
QString number(double Value);
// A Single as its shortest decimal text.
QString numberSingle(float Value);
QString iso(double Day, double Seconds);
// The line an action sends in a dialect.
QString performLine(const tyTAEAction& Action, bool Dialect1);
// The decimal number at the start of a text ("." point); 0 when none.
double leadingNumber(const QString& Text);
std::optional<double> numericField(const QString& Text);
} // namespace split

} // namespace TAEFunctions
