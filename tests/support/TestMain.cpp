#include "MessageBox.h"
#include "VelmApplication.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with no scripted answer and no box recorded.
class FreshMessageScript : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { MessageScript::begin(); }
};

} // namespace

// The tests run over the suite's own application object, so that exceptions thrown by handlers take the
// road they take in the programs.
int main(int argc, char** argv)
{
    // Tests never open real windows on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TVelmApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMessageScript);
    return RUN_ALL_TESTS();
}
