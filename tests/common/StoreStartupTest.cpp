#include "StoreStartup.h"
#include "MessageBox.h"
#include "Options.h"
#include "TestStore.h"

#include "TestSupport.h"

#include <QFileInfo>

using StoreStartupTest = ProgramFolderTest;

TEST_F(StoreStartupTest, MissingSettingsFileIsToldOnceAndTheDefaultsAreSavedAtTheEnd)
{
    GlobalOptions = TOptions();
    GlobalOptions.QuestsCount = 3;
    StartTestStore();
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Файл настройки не найден! Будут приняты настройки по-умолчанию."));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(shown[0].buttons, MsgOk);
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(GlobalOptions.QuestsCount, 10);
    TestStoreShutdown();

    const QString ini = pathInProgramFolder(QStringLiteral("Tests.ini"));
    EXPECT_TRUE(QFileInfo::exists(ini));
    MessageScript::clearShown();
    StartTestStore();
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    EXPECT_EQ(GlobalOptions.QuestsCount, 10);
    TestStoreShutdown();
}
