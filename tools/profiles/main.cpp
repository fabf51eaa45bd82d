// Orvane: opens the profile management dialog and ends when it closes.
#include "tools/profiles/frmProfileManager.h"

int main(int argc, char** argv)
{
    return RunProfileManager(argc, argv);
}
