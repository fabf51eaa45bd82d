// What the simulation kit cannot do fails the test that asked it.
#include "engine/sim/TAESimulation.h"

#include <gtest/gtest.h>

namespace {

const bool gInstalled = [] {
    TAESim::KitFault() = [](const QString& What) { ADD_FAILURE() << What.toStdString(); };
    return true;
}();

} // namespace
