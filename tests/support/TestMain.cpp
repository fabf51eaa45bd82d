// main() of the test executables. Widget tests link the GUI flavour, which
// makes a QApplication (offscreen under the test run) instead of a core one.
#include "TestEnv.h"

#include <gtest/gtest.h>

#ifdef KZ_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    kztest::setUpFreshXdg();
    ::testing::InitGoogleTest(&argc, argv);
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
