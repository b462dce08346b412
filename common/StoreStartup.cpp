#include "StoreStartup.h"

#include "MessageBox.h"
#include "TestStore.h"

void StartTestStore()
{
    if (!TestStoreStartup())
        ShowMessageBox(nullptr, QStringLiteral("Файл настройки не найден! Будут приняты настройки по-умолчанию."),
                       QStringLiteral("Внимание"), MsgIcon::Warning, MsgOk);
}
