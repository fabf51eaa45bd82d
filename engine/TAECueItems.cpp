// Cue routines of the item kinds that are not carts. Until their entries are
// built they move the search past their item, so the dispatcher goes on.
#include "engine/TAEFunctions.h"

#include "platform/sorrel/cLogItem.h"

namespace TAEFunctions {

using namespace detail;

namespace {

int32_t passOver(const std::shared_ptr<cLogItem>& LogItem, const char* Name)
{
    if (!LogItem)
        return 0;
    const QString name = QLatin1String(Name);
    trace(QStringLiteral("Start TAEFunctions:") + name, 10, 1);
    if (clsTAE)
        clsTAE->NextReference = LogItem->Reference;
    trace(QStringLiteral("Finish TAEFunctions:") + name, 10, 2);
    return 0;
}

} // namespace

int32_t TAE_Cue_Ab_Time(const std::shared_ptr<cLogItem>& LogItem)
{
    return passOver(LogItem, "TAE_Cue_Ab_Time");
}

int32_t TAE_Cue_Hardware_Event(const std::shared_ptr<cLogItem>& LogItem)
{
    return passOver(LogItem, "TAE_Cue_Hardware_Event");
}

int32_t TAE_Cue_Command_Event(const std::shared_ptr<cLogItem>& LogItem)
{
    return passOver(LogItem, "TAE_Cue_Command_Event");
}

int32_t TAE_Cue_Social_Event(const std::shared_ptr<cLogItem>& LogItem)
{
    return passOver(LogItem, "TAE_Cue_Social_Event");
}

int32_t TAE_Cue_Split_Item(const std::shared_ptr<cLogItem>& LogItem, int32_t Kind)
{
    (void)Kind;
    return passOver(LogItem, "TAE_Cue_Split_Item");
}

int32_t TAE_Cue_Hour_Start(const std::shared_ptr<cLogItem>& LogItem)
{
    return passOver(LogItem, "TAE_Cue_Hour_Start");
}

} // namespace TAEFunctions
