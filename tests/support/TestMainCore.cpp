#include <QCoreApplication>

#include <gtest/gtest.h>

// The tests of what needs no screen run without one: a core application, no window system at all.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
