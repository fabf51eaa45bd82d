// What the log window's editing flows open in this program: the trash button,
// adding hours, the social post dialog, the properties dialog's colour.
#pragma once

class QWidget;
class cGraphicsRenderer;
class cLogActionDispatcher;
class frmLogDisplay;

#include <memory>

namespace LogEditWiring {
void Wire(QWidget& Main, const std::shared_ptr<cGraphicsRenderer>& Renderer, frmLogDisplay& Log,
          cLogActionDispatcher& Actions);
} // namespace LogEditWiring
