#include "MessageBox.h"
#include "VelmApplication.h"

#include <gtest/gtest.h>

// The tests run over the suite's own application object, so that exceptions thrown by handlers take the
// road they take in the programs.
int main(int argc, char** argv)
{
    // Tests never open real windows on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TVelmApplication app(argc, argv);
    MessageScript::begin();
    return RUN_ALL_TESTS();
}
