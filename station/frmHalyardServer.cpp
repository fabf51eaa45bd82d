#include "station/frmHalyardServer.h"

namespace {
std::shared_ptr<frmHalyardServer>& instance()
{
    static std::shared_ptr<frmHalyardServer> server;
    return server;
}
} // namespace

frmHalyardServer& frmHalyardServer::Instance()
{
    if (!instance())
        instance() = std::make_shared<frmHalyardServer>();
    return *instance();
}

void frmHalyardServer::SetInstance(std::shared_ptr<frmHalyardServer> Server)
{
    instance() = std::move(Server);
}
