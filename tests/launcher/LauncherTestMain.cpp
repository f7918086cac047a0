// The launcher's tests run its real widgets, on the Qt platform the test's environment names
// (offscreen under ctest): one application object for the whole program.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
