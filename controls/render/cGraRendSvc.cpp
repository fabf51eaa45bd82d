// The renderer service: holds one counted reference to the default renderer.
#include "controls/render/cGraRendSvc.h"

#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraphicsRenderer.h"

cGraRendSvc::cGraRendSvc()
{
    // The count, not this object, keeps the default renderer alive.
    GraphicFunctions::AcquireDefaultRenderer();
}

cGraRendSvc::~cGraRendSvc()
{
    GraphicFunctions::ReleaseDefaultRenderer();
}

std::shared_ptr<cGraphicsRenderer> cGraRendSvc::DefaultGraphicsRenderer() const
{
    return GraphicFunctions::CurrentDefaultRenderer();
}

std::shared_ptr<cGraphicsRenderer> cGraRendSvc::NewGraphicsRenderer() const
{
    return std::shared_ptr<cGraphicsRenderer>(new cGraphicsRenderer());
}
