// A C++ client that includes <scsi/scsi.h>, whose BUSY is a macro, before the
// capture header: the header builds beside it and leaves that macro alone.
#include <scsi/scsi.h>

#include <Tarnwick.h>

static_assert(BUSY == 0x04, "the SCSI status is left as it was");
static_assert(int(tarnwick::MEMORY) == int(TWK_ERR_MEMORY), "the other type library names are there");

int main()
{
    return TWK_ERR_BUSY == -10 ? 0 : 1;
}
