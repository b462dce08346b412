// A handler of an editor window that raises: the error window shows the message, and the signal that ran the
// handler still reaches its other receivers (an exception let through Qt's own code would cut it short).

#include "ErrorWindowDriver.h"
#include "ExeptionFormUnit.h"
#include "MessageBox.h"
#include "NewTestCaptionForm.h"
#include "TestDialogFormUnit.h"
#include "TestStore.h"
#include "VelmApplication.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QPushButton>
#include <QTest>

namespace {

class EditorGuardedHandlersTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\n");
        TestStoreStartup();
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

TEST_F(EditorGuardedHandlersTest, ARaisingClickInTheNewTestDialogShowsTheErrorWindow)
{
    editor::TfNewTestCaption dialog;
    clickAndExpectTheErrorWindow(dialog, "btnSave"); // no file name: the box it asks raises
    dialog.done(QDialog::Rejected);
}

TEST_F(EditorGuardedHandlersTest, ARaisingClickInTheTestEditorShowsTheErrorWindow)
{
    editor::TfTestDialog dialog;
    clickAndExpectTheErrorWindow(dialog, "btnCancel"); // the close question raises
    dialog.done(QDialog::Rejected);
}
