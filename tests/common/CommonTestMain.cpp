#include "MessageBox.h"
#include "VelmApplication.h"

#include <gtest/gtest.h>

// The main routine of this area's tests: like the shared one, but over the suite's own application object,
// so that exceptions thrown by handlers take the road they take in the programs. Because this file
// defines main, the linker leaves the shared test main in its archive.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TVelmApplication app(argc, argv);
    MessageScript::begin();
    return RUN_ALL_TESTS();
}
