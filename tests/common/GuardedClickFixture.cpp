#include "GuardedClickFixture.h"

#include "ErrorWindowDriver.h"
#include "ExeptionFormUnit.h"
#include "MessageBox.h"
#include "TestStore.h"
#include "VelmApplication.h"
#include "VelmError.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

void GuardedClickFixture::SetUp()
{
    ProgramFolderTest::SetUp();
    WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\n");
    TestStoreStartup();
    QDir().mkpath(pathInProgramFolder(QStringLiteral("Tests")));
    app()->SetExceptionHandler([this](const QString& message) { ApplicationEventsException(&m_owner, message); });
    MessageScript::answerWith(
        [](const MessageScript::Shown&) -> MsgButton { throw VelmError(QStringLiteral("Сбой окна")); });
}

void GuardedClickFixture::TearDown()
{
    app()->SetExceptionHandler({});
    TestStoreShutdown();
    ProgramFolderTest::TearDown();
}

TVelmApplication* GuardedClickFixture::app()
{
    return static_cast<TVelmApplication*>(QCoreApplication::instance());
}

void GuardedClickFixture::clickAndExpectTheErrorWindow(QWidget& window, const char* button)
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
