// A handler of a kiosk window that raises: the error window shows the message, and the signal that ran the
// handler still reaches its other receivers (an exception let through Qt's own code would cut it short).

#include "AvailTestsFormUnit.h"
#include "Container.h"
#include "ErrorWindowDriver.h"
#include "ExeptionFormUnit.h"
#include "LogInFormUnit.h"
#include "MainFormUnit.h"
#include "MessageBox.h"
#include "TestStore.h"
#include "VelmApplication.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kiosk;

namespace {

class GuardedHandlersTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\n");
        TestStoreStartup();
        QDir().mkpath(pathInProgramFolder(QStringLiteral("Tests")));
        app()->SetExceptionHandler([this](const QString& message) { ApplicationEventsException(&m_owner, message); });
        // The box the click asks fails as it comes up.
        MessageScript::answerWith(
            [](const MessageScript::Shown&) -> MsgButton { throw VelmError(QStringLiteral("Сбой окна")); });
    }
    void TearDown() override
    {
        app()->SetExceptionHandler({});
        TestStoreShutdown();
        ProgramFolderTest::TearDown();
    }
    static TVelmApplication* app() { return static_cast<TVelmApplication*>(QCoreApplication::instance()); }

    // Clicks the button; true when the error window came up with the message and the click's other
    // receivers ran.
    void clickAndExpectTheErrorWindow(QWidget& window, const char* button)
    {
        auto* target = window.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(target, nullptr) << button;
        int otherReceivers = 0;
        QObject::connect(target, &QPushButton::clicked, &window, [&otherReceivers] { ++otherReceivers; });
        QString reported;
        ErrorWindowWatch watch([&reported](TfException* error) {
            reported = DescriptionOf(error);
            ClickButton(error, "btnContinue");
        });
        window.show();
        QTest::mouseClick(target, Qt::LeftButton);
        EXPECT_TRUE(watch.fired()) << button;
        EXPECT_EQ(reported.split(u'\n').first().toStdString(), "Сбой окна") << button;
        EXPECT_EQ(otherReceivers, 1) << button;
        EXPECT_TRUE(window.isVisible()) << button; // the window goes on
    }

    QWidget m_owner;
};

} // namespace

TEST_F(GuardedHandlersTest, ARaisingClickInTheRunWindowShowsTheErrorWindow)
{
    TfMain run;
    clickAndExpectTheErrorWindow(run, "btnCancel");
    run.done(QDialog::Rejected);
}

TEST_F(GuardedHandlersTest, ARaisingClickInTheLoginShowsTheErrorWindow)
{
    TfLogIn login; // empty name: the click asks for it in a box
    clickAndExpectTheErrorWindow(login, "btnOk");
}

TEST_F(GuardedHandlersTest, ARaisingClickInTheSelectionShowsTheErrorWindow)
{
    TTest t;
    t.Caption = "t";
    PackTest(t, pathInProgramFolder(QStringLiteral("Tests/t.tst")));
    TfAvailTests selection;
    selection.show();
    // Nothing highlighted: the click asks for a test in a box.
    selection.findChild<QListWidget*>(QStringLiteral("lbTests"))->clearSelection();
    clickAndExpectTheErrorWindow(selection, "btnClose");
}
