// The renderer service: the one way a client reaches the thread's shared
// default renderer or gets a private one. Holds one counted reference.
#pragma once

#include <memory>

class cGraphicsRenderer;

class cGraRendSvc {
public:
    cGraRendSvc();
    ~cGraRendSvc();
    cGraRendSvc(const cGraRendSvc&) = delete;
    cGraRendSvc& operator=(const cGraRendSvc&) = delete;

    std::shared_ptr<cGraphicsRenderer> DefaultGraphicsRenderer() const;
    // A new renderer on every call, with its own holder and the initial scheme.
    std::shared_ptr<cGraphicsRenderer> NewGraphicsRenderer() const;
};
