// The control library's version, for hosts that check what they loaded.
#include "Brenlow.h"

int BrenlowVersion()
{
    return 1;
}
